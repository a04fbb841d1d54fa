// The user's profile: where it lives, which values read as integers, and that writes keep
// everything else, never leave a half-written file and survive two writers at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "framework/framework.h"

using platform::GetProfileInt;
using platform::ProfilePath;
using platform::WriteProfileString;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own XDG_CONFIG_HOME.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) /
           ("profile-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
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
  // A relative XDG_CONFIG_HOME is to be ignored; so is an empty one.
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  for (const char* bad : {"relative/dir", ""}) {
    ::setenv("XDG_CONFIG_HOME", bad, 1);
    EXPECT_EQ(ProfilePath(), std::string(home) + "/.config/UmbrixWin.ini") << "XDG_CONFIG_HOME=\"" << bad << "\"";
  }
}

TEST_F(Profile, OnlyWellFormed16BitIntegersAreRead) {
  seed(
      "[UmbrixWin]\n"
      "W=abc\nH=99999\nX=-20\nY=100000\nmax=32767\nmin=-32768\nabove=32768\nbelow=-32769\n"
      "plus=+7\nzeros=007\nzero=0\nunit=12px\nfraction=1.5\nempty=\nhex=0x10\nlist=1,2\n"
      "huge=99999999999999999999999\nspaced=  42  \nquoted=\"17\"\nsign=-\n"
      "[Other]\nZ=5\n");
  const std::int16_t def = 555;
  const struct {
    const char* key;
    std::int16_t want;
  } cases[] = {
      {"W", def},        {"H", def},        {"X", -20},       {"Y", def},        {"max", 32767},
      {"min", -32768},   {"above", def},    {"below", def},   {"plus", 7},       {"zeros", 7},
      {"zero", 0},       {"unit", def},     {"fraction", def}, {"empty", def},   {"hex", def},
      {"list", def},     {"huge", def},     {"spaced", 42},   {"quoted", 17},    {"sign", def},
      {"missing", def},  {"Z", def},  // Z is in another section
  };
  for (const auto& c : cases) {
    const std::int16_t got = GetProfileInt("UmbrixWin", c.key, def);
    EXPECT_EQ(got, c.want) << "case " << c.key << " want " << c.want << " got " << got;
  }
  EXPECT_EQ(GetProfileInt("Other", "Z", def), 5);
  EXPECT_EQ(GetProfileInt("Absent", "X", -1), -1);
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

TEST_F(Profile, WritingMakesTheDirectoryAndReportsFailure) {
  ::setenv("XDG_CONFIG_HOME", (dir_ / "new" / "config").c_str(), 1);
  EXPECT_TRUE(WriteProfileString("UmbrixWin", "X", "5"));
  EXPECT_EQ(GetProfileInt("UmbrixWin", "X", 0), 5);

  // A directory that cannot exist: its parent is a regular file (fails as root too).
  std::ofstream(dir_ / "plain").put('x');
  ::setenv("XDG_CONFIG_HOME", (dir_ / "plain" / "config").c_str(), 1);
  EXPECT_FALSE(WriteProfileString("UmbrixWin", "X", "5"));
}

// Run as a child process by ConcurrentWritersLoseNothing: writes PROFILE_CHILD_KEYS keys
// named <prefix>0, <prefix>1, ... with values 0, 1, ...
TEST(ProfileChild, Writes) {
  const char* prefix = std::getenv("PROFILE_CHILD_PREFIX");
  if (prefix == nullptr) GTEST_SKIP() << "runs only as a child of ConcurrentWritersLoseNothing";
  const int keys = std::atoi(std::getenv("PROFILE_CHILD_KEYS"));
  for (int i = 0; i < keys; ++i)
    ASSERT_TRUE(WriteProfileString("UmbrixWin", std::string(prefix) + std::to_string(i), std::to_string(i)));
}

TEST_F(Profile, ConcurrentWritersLoseNothingAndNeverLeaveAPartFile) {
  seed("[Foreign]\nkept=yes\n");
  constexpr int kKeys = 40;
  const char* prefixes[] = {"a", "b"};
  std::vector<pid_t> children;
  for (const char* prefix : prefixes) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv("PROFILE_CHILD_PREFIX", prefix, 1);
      ::setenv("PROFILE_CHILD_KEYS", std::to_string(kKeys).c_str(), 1);
      ::execl("/proc/self/exe", "profile_test", "--gtest_filter=ProfileChild.Writes", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    children.push_back(pid);
  }
  // Meanwhile every snapshot of the file must be a whole file.
  int snapshots = 0;
  int broken = 0;
  std::size_t finished = 0;
  while (finished < children.size()) {
    const std::string text = slurp(file());
    ++snapshots;
    if (text.find("[Foreign]") == std::string::npos || text.find("kept=yes") == std::string::npos) ++broken;
    for (pid_t& pid : children) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid;
        pid = 0;
        ++finished;
      }
    }
  }
  EXPECT_EQ(broken, 0) << "of " << snapshots << " snapshots";
  for (const char* prefix : prefixes) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = std::string(prefix) + std::to_string(i);
      EXPECT_EQ(GetProfileInt("UmbrixWin", key, -1), i) << "key " << key;
    }
  }
  EXPECT_EQ(GetProfileInt("Foreign", "kept", -1), -1) << "text stays text";
  EXPECT_NE(slurp(file()).find("kept=yes"), std::string::npos);
}

}  // namespace
