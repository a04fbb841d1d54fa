// The user's profile: where it lives, which values read as integers and strings, that a Save
// changes only its own lines in one replacement of the file, never reads or replaces what is not
// a regular text file, and survives two writers at once, a kill in the middle and a held lock.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "framework/framework.h"

using platform::GetProfileInt;
using platform::LoadedProfile;
using platform::ProfileEntry;
using platform::ProfilePath;
using platform::WriteProfileString;
using platform::WriteProfileStrings;
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The five keys of the clock's Save, as one write.
using Five = std::array<int, 5>;
platform::ProfileWriteResult saveFive(const Five& v) {
  const std::array<std::string, 5> text = {std::to_string(v[0]), std::to_string(v[1]), std::to_string(v[2]),
                                           std::to_string(v[3]), std::to_string(v[4])};
  const ProfileEntry entries[] = {{"UmbrixWin", "X", text[0]},
                                  {"UmbrixWin", "Y", text[1]},
                                  {"UmbrixWin", "W", text[2]},
                                  {"UmbrixWin", "H", text[3]},
                                  {"UmbrixWin", "ShowTime", text[4]}};
  return WriteProfileStrings(entries);
}
// The five keys as the profile at path holds them now; -1 for an absent one.
Five readFive(const fs::path& path) {
  const LoadedProfile p(path.string());
  Five v{};
  const char* keys[] = {"X", "Y", "W", "H", "ShowTime"};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = p.getInt("UmbrixWin", keys[i], -1);
  return v;
}
std::string describe(const Five& v) {
  std::string s;
  for (const int x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
  return s;
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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
  // Without HOME (as under some service managers) the home folder is the password entry's.
  const std::string savedHome = home;
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  const std::string want = std::string(pw->pw_dir) + "/.config/UmbrixWin.ini";
  for (const bool unset : {true, false}) {
    if (unset)
      ::unsetenv("HOME");
    else
      ::setenv("HOME", "", 1);
    EXPECT_EQ(ProfilePath(), want) << (unset ? "HOME unset" : "HOME empty");
  }
  ::setenv("HOME", savedHome.c_str(), 1);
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


// ---- What a Save changes ------------------------------------------------------------------------

// A Save of the five keys (and, where given, keys of another section in the same write) changes
// only their lines; every other byte stays, and so do the file's permissions. Through a dotfiles
// link the file is written where the link points and the link stays a link.
TEST_F(Profile, SaveChangesOnlyItsOwnLines) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    bool viaLink;                       // the profile is a relative link into dotfiles/
    std::string after;
  };
  const std::string five = "X=1\nY=2\nW=3\nH=4\nShowTime=0\n";
  const std::string fiveCrlf = "X=1\r\nY=2\r\nW=3\r\nH=4\r\nShowTime=0\r\n";
  const std::string mixed =
      "; my clock's place\n"
      "[Other]\n"
      "Name = kept text   ; a note\n"
      "# a hash comment\n"
      "\n"
      "[UmbrixWin]\n"
      "X=100\n"
      "a line that is no INI\n"
      "  Y = 200 ; set by hand\n"
      "\n"
      "; about the next section\n"
      "[Zeta]\n"
      "k=v";
  const std::string mixedAfter =
      "; my clock's place\n"
      "[Other]\n"
      "Name = kept text   ; a note\n"
      "# a hash comment\n"
      "\n"
      "[UmbrixWin]\n"
      "X=1\n"
      "a line that is no INI\n"
      "Y=2\n"
      "W=3\nH=4\nShowTime=0\n"
      "\n"
      "; about the next section\n"
      "[Zeta]\n"
      "k=v";
  const Case cases[] = {
      {"no file", std::nullopt, false, "[UmbrixWin]\n" + five},
      {"comments, blank lines, other sections, a malformed line", mixed, false, mixedAfter},
      {"CRLF line endings", "[UmbrixWin]\r\nX=9\r\n; mine\r\n", false,
       "[UmbrixWin]\r\n" + fiveCrlf + "; mine\r\n"},
      {"no section yet, no final line ending", "; mine\n[Other]\nk = v", false,
       "; mine\n[Other]\nk = v\n\n[UmbrixWin]\n" + five},
      {"section twice, key twice: the last is the one read",
       "[UmbrixWin]\nX=5\nX=6\n[A]\n[UmbrixWin]\nX=7\ne=1\n", false,
       "[UmbrixWin]\nX=5\nX=6\n[A]\n[UmbrixWin]\nX=1\ne=1\nY=2\nW=3\nH=4\nShowTime=0\n"},
      {"byte-order mark, spaced names", "\xEF\xBB\xBF[ UmbrixWin ]\n X = 5\n", false,
       "\xEF\xBB\xBF[ UmbrixWin ]\n" + five},
      {"a dotfiles link", mixed, true, mixedAfter},
      {"a dotfiles link to a file not made yet", std::nullopt, true, "[UmbrixWin]\n" + five},
  };
  const fs::path dotfiles = dir_ / "dotfiles";
  const fs::path linkTarget = "dotfiles/UmbrixWin.ini";
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dotfiles);
    const fs::path real = c.viaLink ? dotfiles / "UmbrixWin.ini" : file();
    if (c.viaLink) fs::create_symlink(linkTarget, file());
    if (c.before) {
      spit(real, *c.before);
      fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    const platform::ProfileWriteResult r = saveFive({1, 2, 3, 4, 0});
    EXPECT_TRUE(r.ok) << c.name << ": " << r.reason;
    const std::string got = slurp(real);
    EXPECT_EQ(got, c.after) << c.name << "\nwant:\n" << c.after << "\ngot:\n" << got;
    if (c.before) {
      EXPECT_EQ(fs::status(real).permissions(),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
          << c.name << ": permissions kept";
    }
    if (c.viaLink) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file()))) << c.name << ": still a link";
      EXPECT_EQ(fs::read_symlink(file()), linkTarget) << c.name;
      EXPECT_EQ(namesIn(dotfiles), std::vector<std::string>{"UmbrixWin.ini"})
          << c.name << ": nothing left beside";
    } else {
      EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"UmbrixWin.ini", "dotfiles"}))
          << c.name << ": nothing left beside";
    }
    EXPECT_EQ(describe(readFive(file())), "1 2 3 4 0") << c.name;
  }
}

// Keys of two sections in one write, and string values that need quoting read back as given.
TEST_F(Profile, OneWriteOfSeveralSectionsAndStringsThatReadBack) {
  seed("[UmbrixWin]\nX=5\n");
  const std::string values[] = {"plain", "Paris, France", " padded ", "a;b", "", "back\\slash", "Zürich"};
  std::vector<ProfileEntry> entries = {{"UmbrixWin", "X", "6"}};
  const std::string keys[] = {"k0", "k1", "k2", "k3", "k4", "k5", "k6"};
  for (std::size_t i = 0; i < std::size(values); ++i) entries.push_back({"Extras", keys[i], values[i]});
  const platform::ProfileWriteResult r = WriteProfileStrings(entries);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(slurp(file()),
            "[UmbrixWin]\nX=6\n\n[Extras]\nk0=plain\nk1=\"Paris, France\"\nk2=\" padded \"\nk3=\"a;b\"\nk4=\n"
            "k5=back\\slash\nk6=Zürich\n");
  const LoadedProfile p;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    const std::string got = p.getString("Extras", keys[i], "absent");
    EXPECT_EQ(got, values[i]) << "case " << keys[i] << " want [" << values[i] << "] got [" << got << "]";
  }
  EXPECT_EQ(p.getString("Extras", "missing", "absent"), "absent");
  EXPECT_EQ(p.getInt("UmbrixWin", "X", 0), 6);

  // What cannot be written as one plain line is refused, and nothing at all is written.
  const std::string before = slurp(file());
  const struct {
    const char* name;
    ProfileEntry entry;
  } refused[] = {
      {"line break in a value", {"Extras", "k", "a\nb"}},
      {"double quote in a value", {"Extras", "k", "a\"b"}},
      {"not UTF-8", {"Extras", "k", "caf\xE9"}},
      {"'=' in a key", {"Extras", "a=b", "1"}},
      {"']' in a section", {"Ext]ras", "k", "1"}},
      {"empty key", {"Extras", "", "1"}},
  };
  for (const auto& c : refused) {
    const ProfileEntry two[] = {{"UmbrixWin", "X", "7"}, c.entry};
    const platform::ProfileWriteResult bad = WriteProfileStrings(two);
    EXPECT_FALSE(bad.ok) << c.name;
    EXPECT_FALSE(bad.reason.empty()) << c.name;
  }
  EXPECT_EQ(slurp(file()), before);
}

// ---- What is not a profile ------------------------------------------------------------------------

// What lstat says of a path: its type, device number and, for a regular file, its bytes; to see
// that nothing was replaced.
std::string fingerprint(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return "absent";
  std::string s = std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_rdev) + " " +
                  std::to_string(st.st_ino);
  if (S_ISREG(st.st_mode)) s += " " + std::to_string(std::hash<std::string>{}(slurp(p)));
  return s;
}

// A profile that is not a regular text file of at most 1 MiB is neither read (every key reads as
// its default, at once: a FIFO does not block) nor replaced, and a Save says why.
TEST_F(Profile, WhatIsNotAProfileIsNeitherReadNorReplaced) {
  struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;  // false: cannot be made here (printed, skipped)
    const char* reason;
  };
  const std::string good = "[UmbrixWin]\nX=5\n";
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, "not a regular file"},
      {"a character device (like /dev/null)",
       [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; },
       "not a regular file"},
      {"a block device",
       [](const fs::path& p) { return ::mknod(p.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0; },
       "not a regular file"},
      {"a link to /dev/null", [](const fs::path& p) { return ::symlink("/dev/null", p.c_str()) == 0; },
       "not a regular file"},
      {"a link to a FIFO",
       [](const fs::path& p) {
         const fs::path fifo = p.parent_path() / "fifo";
         return ::mkfifo(fifo.c_str(), 0600) == 0 && ::symlink(fifo.c_str(), p.c_str()) == 0;
       },
       "not a regular file"},
      {"a socket",
       [](const fs::path& p) {
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         if (p.string().size() >= sizeof a.sun_path) return false;
         std::strcpy(a.sun_path, p.c_str());
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
         if (fd >= 0) ::close(fd);
         return ok;
       },
       "not a regular file"},
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }, "not a regular file"},
      {"a NUL byte", [&](const fs::path& p) { return spit(p, good + std::string(1, '\0') + "\n"), true; },
       "not text"},
      {"not UTF-8", [&](const fs::path& p) { return spit(p, good + "; caf\xE9\n"), true; }, "not text"},
      {"50 MB of text",
       [&](const fs::path& p) {
         std::string big = good;
         const std::string line = "; " + std::string(97, 'x') + "\n";
         while (big.size() < 50'000'000) big += line;
         return spit(p, big), true;
       },
       "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    if (!c.make(file())) {
      std::printf("%s: cannot be made here (%s); case skipped\n", c.name, std::strerror(errno));
      continue;
    }
    const std::string before = fingerprint(file());
    ::alarm(20);  // a read or a Save that blocks ends the test here instead of hanging it
    const LoadedProfile p;
    EXPECT_NE(p.problem().find(c.reason), std::string::npos)
        << c.name << ": want \"" << c.reason << "\" got \"" << p.problem() << "\"";
    EXPECT_EQ(p.getInt("UmbrixWin", "X", -1), -1) << c.name << ": not read";
    const platform::ProfileWriteResult r = saveFive({1, 2, 3, 4, 0});
    ::alarm(0);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos)
        << c.name << ": want \"" << c.reason << "\" got \"" << r.reason << "\"";
    EXPECT_EQ(fingerprint(file()), before) << c.name << ": replaced";
    const std::vector<std::string> names = namesIn(dir_);
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }))
        << c.name << ": a temporary file was left";
  }
}

// ---- Two clocks, a kill, a held lock ---------------------------------------------------------------

// Each snapshot of the file while two processes each Save their own five values 50 times at once
// holds one process's five values (or the first file's), never a mix, and keeps the other lines.
TEST_F(Profile, TwoProcessesSavingAtOnceNeverMix) {
  seed("; mine\n[Foreign]\nkept=yes\n[UmbrixWin]\nX=1\nY=2\nW=3\nH=4\nShowTime=5\n");
  const Five seedValues = {1, 2, 3, 4, 5};
  const Five values[] = {{11, 12, 13, 14, 15}, {21, 22, 23, 24, 25}};
  std::vector<pid_t> children;
  for (const Five& v : values) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < 50; ++i)
        if (!saveFive(v).ok) ::_exit(1);
      ::_exit(0);
    }
    children.push_back(pid);
  }
  int snapshots = 0, mixed = 0;
  std::string firstMix;
  std::size_t finished = 0;
  while (finished < children.size()) {
    const Five got = readFive(file());
    ++snapshots;
    if (got != seedValues && got != values[0] && got != values[1]) {
      if (mixed++ == 0) firstMix = describe(got);
    }
    if (GetProfileInt("Foreign", "kept", -1) != -1 ||
        slurp(file()).find("; mine\n[Foreign]\nkept=yes\n") != 0)
      ++mixed;
    for (pid_t& pid : children) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid << " failed a Save";
        pid = 0;
        ++finished;
      }
    }
  }
  EXPECT_EQ(mixed, 0) << "of " << snapshots << " snapshots; the first: " << firstMix;
  const Five last = readFive(file());
  EXPECT_TRUE(last == values[0] || last == values[1]) << describe(last);
}

// A process killed (SIGKILL) at random moments while it saves over and over leaves the file as one
// whole version every time; the lock it leaves behind does not stop the next Save.
TEST_F(Profile, AKilledSaveLeavesOneWholeVersion) {
  seed("; mine\n[UmbrixWin]\nX=0\nY=0\nW=0\nH=0\nShowTime=0\n");
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayUs(0, 4000);
  int broken = 0;
  std::string firstBroken;
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int v = 1;; v = v % 30000 + 1) saveFive({v, v, v, v, v});
    }
    ::usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const Five got = readFive(file());
    const bool whole = std::all_of(got.begin(), got.end(), [&](int x) { return x == got[0] && x >= 0; });
    if (!whole || slurp(file()).find("; mine\n[UmbrixWin]\n") != 0) {
      if (broken++ == 0) firstBroken = "round " + std::to_string(round) + ": " + describe(got);
    }
  }
  EXPECT_EQ(broken, 0) << firstBroken;
  const auto start = std::chrono::steady_clock::now();
  const platform::ProfileWriteResult r = saveFive({7, 7, 7, 7, 7});
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500))
      << "a dead process's lock is taken over";
  EXPECT_EQ(describe(readFive(file())), "7 7 7 7 7");
}

// While another live process holds the lock, a Save gives up after about 2 s, naming the lock file,
// and writes nothing; once that process is dead its lock file no longer counts.
TEST_F(Profile, LockHeldByALiveProcessTimesOutAndADeadOnesDoesNot) {
  seed("[UmbrixWin]\nX=1\n");
  const std::string lockName = file().string() + ".lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    QLockFile lock(QString::fromStdString(lockName));
    const char ok = lock.lock() ? 'y' : 'n';
    if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
    for (;;) ::pause();  // holds the lock until killed
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(ok, 'y');

  auto start = std::chrono::steady_clock::now();
  const platform::ProfileWriteResult held = saveFive({1, 2, 3, 4, 5});
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(held.ok);
  EXPECT_NE(held.reason.find("the lock file " + lockName + " is held by another program"), std::string::npos)
      << held.reason;
  EXPECT_NE(held.reason.find(std::to_string(pid)), std::string::npos) << held.reason;
  EXPECT_GE(waited, 1.5) << "gave up too soon";
  EXPECT_LE(waited, 4.0) << "waited too long";
  EXPECT_EQ(slurp(file()), "[UmbrixWin]\nX=1\n");

  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ASSERT_TRUE(fs::exists(lockName)) << "the dead process's lock file stays behind";
  start = std::chrono::steady_clock::now();
  const platform::ProfileWriteResult free = saveFive({1, 2, 3, 4, 5});
  EXPECT_TRUE(free.ok) << free.reason;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(describe(readFive(file())), "1 2 3 4 5");
}

// ---- One Save as the system sees it ---------------------------------------------------------------

// Run as a child process under strace by OneSaveIsOneTemporaryFileAndOneRename.
TEST(ProfileChild, SavesOnce) {
  if (std::getenv("PROFILE_CHILD_SAVE") == nullptr) GTEST_SKIP() << "runs only as a child under strace";
  const platform::ProfileWriteResult r = saveFive({1, 2, 3, 4, 0});
  ASSERT_TRUE(r.ok) << r.reason;
}

// strace -f -e trace=file of one Save over an existing profile: in the profile's folder exactly
// one file is made besides the lock file, and it is renamed over the profile, the one rename.
TEST_F(Profile, OneSaveIsOneTemporaryFileAndOneRename) {
  const char* strace = "/usr/bin/strace";
  if (::access(strace, X_OK) != 0) GTEST_SKIP() << "strace is not installed (scripts/deps.sh test brings it)";
  seed("[UmbrixWin]\nX=100\n");
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const fs::path log = dir_.parent_path() / ("strace-" + std::to_string(::getpid()) + ".log");
  const std::string command = std::string(strace) + " -f -qq -e trace=file -o " + log.string() +
                              " env PROFILE_CHILD_SAVE=1 " + self +
                              " --gtest_filter=ProfileChild.SavesOnce >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  const std::string trace = slurp(log);
  fs::remove(log);
  if (status != 0 && trace.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << trace;
  ASSERT_EQ(status, 0) << "the traced Save failed\n" << trace;
  EXPECT_EQ(describe(readFive(file())), "1 2 3 4 0");

  // The calls on the profile's folder, and each file made (O_CREAT) and rename.
  std::istringstream lines(trace);
  std::string line, shown;
  std::vector<std::string> made, renames;
  const std::regex createRe("open(at)?\\(.*\"([^\"]+)\".*O_CREAT");
  const std::regex renameRe("rename(at2?)?\\(.*\"([^\"]+)\".*\"([^\"]+)\"");
  int allRenames = 0;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (line.find("rename") != std::string::npos && std::regex_search(line, m, renameRe)) {
      ++allRenames;
      renames.push_back(fs::path(m[2].str()).filename().string() + " -> " +
                        fs::path(m[3].str()).filename().string());
    }
    if (line.find(dir_.string()) == std::string::npos) continue;
    shown += line.substr(line.find(' ') + 1) + "\n";
    if (std::regex_search(line, m, createRe) && !m[2].str().ends_with(".lock"))
      made.push_back(fs::path(m[2].str()).filename().string());
  }
  std::printf("strace of one Save, the calls on %s:\n%s", dir_.c_str(), shown.c_str());
  ASSERT_EQ(made.size(), 1u) << "files made besides the lock:\n" << shown;
  EXPECT_EQ(allRenames, 1) << shown;
  ASSERT_EQ(renames.size(), 1u) << shown;
  EXPECT_EQ(renames[0], made[0] + " -> UmbrixWin.ini") << shown;
}

}  // namespace
