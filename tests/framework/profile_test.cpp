// The user's profile: where it lives (XDG_CONFIG_HOME, HOME, the password entry), that keys
// written through it read back, and that one that cannot be used reads as defaults and says why.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "tests/framework/profile_access.h"

using platform::LoadedProfile;
using platform::ProfileEntry;
using platform::ProfilePath;
using platform::WriteProfileStrings;
using profiletest::GetProfileInt;
using profiletest::WriteProfileString;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own XDG_CONFIG_HOME.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("profile-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const char* old = std::getenv("XDG_CONFIG_HOME");
    saved_ = old != nullptr ? old : "";
    hadOld_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_)
      ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(dir_);
  }
  fs::path file() const { return dir_ / "UmbrixWin.ini"; }
  void seed(const std::string& text) {
    std::ofstream out(file());
    out << text;
  }

  fs::path dir_;
  std::string saved_;
  bool hadOld_ = false;
};

TEST_F(Profile, LivesInTheXdgConfigDirectory) {
  EXPECT_EQ(ProfilePath(), (dir_ / "UmbrixWin.ini").string());
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  // HOME of the test's own, put back after: the caller's may be unset (as under some service
  // managers).
  const char* callers = std::getenv("HOME");
  const std::string savedHome = callers != nullptr ? callers : "";
  const std::string home = (dir_ / "home").string();
  ::setenv("HOME", home.c_str(), 1);
  // A relative XDG_CONFIG_HOME is to be ignored; so is an empty one.
  for (const char* bad : {"relative/dir", ""}) {
    ::setenv("XDG_CONFIG_HOME", bad, 1);
    EXPECT_EQ(ProfilePath(), home + "/.config/UmbrixWin.ini") << "XDG_CONFIG_HOME=\"" << bad << "\"";
  }
  // Without HOME the home folder is the password entry's.
  const std::string want = std::string(pw->pw_dir) + "/.config/UmbrixWin.ini";
  for (const bool unset : {true, false}) {
    if (unset)
      ::unsetenv("HOME");
    else
      ::setenv("HOME", "", 1);
    EXPECT_EQ(ProfilePath(), want) << (unset ? "HOME unset" : "HOME empty");
  }
  if (callers != nullptr)
    ::setenv("HOME", savedHome.c_str(), 1);
  else
    ::unsetenv("HOME");
}

TEST_F(Profile, NoFileReadsDefaults) {
  EXPECT_EQ(GetProfileInt("UmbrixWin", "X", 100), 100);
  EXPECT_FALSE(fs::exists(file())) << "reading makes no file";
}

TEST_F(Profile, WritingKeepsOtherSectionsAndKeysAndReadsBack) {
  seed("[Other]\nName=kept text\nNumber=12\n\n[UmbrixWin]\nY=7\nShowTime=1\n");
  ASSERT_TRUE(WriteProfileString("UmbrixWin", "X", "-20"));
  ASSERT_TRUE(WriteProfileString("UmbrixWin", "ShowTime", "0"));
  EXPECT_EQ(GetProfileInt("UmbrixWin", "X", 0), -20);
  EXPECT_EQ(GetProfileInt("UmbrixWin", "Y", 0), 7);
  EXPECT_EQ(GetProfileInt("UmbrixWin", "ShowTime", 1), 0);
  EXPECT_EQ(GetProfileInt("Other", "Number", 0), 12);
  const std::string text = slurp(file());
  EXPECT_NE(text.find("Name=kept text"), std::string::npos) << text;
  EXPECT_NE(text.find("X=-20"), std::string::npos) << "written as given\n" << text;
  // Nothing but the profile is left in the directory: no temporary or lock file.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"UmbrixWin.ini"});
}

// A profile that cannot be used reads as defaults and says why; a Save does not replace it and
// says why too.
TEST_F(Profile, AFifoAsTheProfileGivesDefaultsAndIsNotReplaced) {
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  const LoadedProfile p;
  EXPECT_EQ(p.path(), file().string());
  EXPECT_EQ(p.problem(), "not a regular file");
  EXPECT_EQ(p.getInt("UmbrixWin", "X", 100), 100);
  const ProfileEntry x{"UmbrixWin", "X", "5"};
  const platform::ProfileWriteResult r = WriteProfileStrings({&x, 1});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, "not a regular file");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file())));
}

}  // namespace
