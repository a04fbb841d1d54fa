// The user's files on disk: an edit keeps every byte it does not own, the file's mode and a
// dotfiles link; what is not a regular text file is neither read nor replaced; two writers at
// once, a writer killed at any moment and a held lock all leave one whole version of the file.
#include "userfiles/userfile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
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
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "userfiles/ini.h"

using userfiles::editIniFile;
using userfiles::IniEntry;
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

// The names in a folder, sorted.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own folder; file() is the INI file in it.
class UserFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("userfile-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path file() const { return dir_ / "UmbrixWin.ini"; }
  void seed(const std::string& text) const { spit(file(), text); }

  // The five keys of the clock's Save, as one edit of file().
  using Five = std::array<int, 5>;
  userfiles::EditResult saveFive(const Five& v) const {
    const std::array<std::string, 5> text = {std::to_string(v[0]), std::to_string(v[1]), std::to_string(v[2]),
                                             std::to_string(v[3]), std::to_string(v[4])};
    const IniEntry entries[] = {{"UmbrixWin", "X", text[0]},
                                {"UmbrixWin", "Y", text[1]},
                                {"UmbrixWin", "W", text[2]},
                                {"UmbrixWin", "H", text[3]},
                                {"UmbrixWin", "ShowTime", text[4]}};
    return editIniFile(file().string(), entries);
  }
  // The five keys as file() holds them now; -1 for an absent one.
  Five readFive() const {
    const userfiles::IniText ini(userfiles::readTextFile(file().string()).bytes);
    Five v{};
    const char* keys[] = {"X", "Y", "W", "H", "ShowTime"};
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = ini.getInt("UmbrixWin", keys[i], -1);
    return v;
  }
  static std::string describe(const Five& v) {
    std::string s;
    for (const int x : v) s += (s.empty() ? "" : " ") + std::to_string(x);
    return s;
  }

  fs::path dir_;
};

// ---- What an edit changes ------------------------------------------------------------------------

// An edit keeps the bytes it does not own and the file's permissions; through a dotfiles link the
// file is written where the link points and the link stays a link; nothing is left beside.
TEST_F(UserFile, EditKeepsTheFileItsModeAndItsLink) {
  const std::string mine = "; mine\n[Other]\nk = v ; note\n\n[UmbrixWin]\nX=100\nnot INI\n";
  const std::string mineAfter =
      "; mine\n[Other]\nk = v ; note\n\n[UmbrixWin]\nX=1\nY=2\nW=3\nH=4\nShowTime=0\nnot INI\n";
  const std::string fresh = "[UmbrixWin]\nX=1\nY=2\nW=3\nH=4\nShowTime=0\n";
  const struct {
    const char* name;
    bool exists;   // the file is there before
    bool viaLink;  // file() is the relative link dotfiles/UmbrixWin.ini
    std::string after;
  } cases[] = {
      {"a file of the user's", true, false, mineAfter},
      {"no file", false, false, fresh},
      {"a dotfiles link", true, true, mineAfter},
      {"a dotfiles link to a file not made yet", false, true, fresh},
  };
  const fs::path dotfiles = dir_ / "dotfiles";
  const fs::path linkTarget = "dotfiles/UmbrixWin.ini";
  const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  const mode_t umaskBefore = ::umask(027);
  for (const auto& c : cases) {
    fs::remove_all(dir_);
    fs::create_directories(dotfiles);
    const fs::path real = c.viaLink ? dotfiles / "UmbrixWin.ini" : file();
    if (c.viaLink) fs::create_symlink(linkTarget, file());
    if (c.exists) {
      spit(real, mine);
      fs::permissions(real, mode);
    }
    const userfiles::EditResult r = saveFive({1, 2, 3, 4, 0});
    EXPECT_TRUE(r.ok) << c.name << ": " << r.reason;
    EXPECT_EQ(slurp(real), c.after) << c.name;
    // A new file is made as any other under the umask: 0666 less 027.
    EXPECT_EQ(fs::status(real).permissions(), c.exists ? mode : fs::perms(0640))
        << c.name << (c.exists ? ": permissions kept" : ": permissions of a new file");
    if (c.viaLink) {
      EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file()))) << c.name << ": still a link";
      EXPECT_EQ(fs::read_symlink(file()), linkTarget) << c.name;
    }
    EXPECT_EQ(namesIn(dotfiles),
              c.viaLink ? std::vector<std::string>{"UmbrixWin.ini"} : std::vector<std::string>{})
        << c.name << ": nothing left beside";
    EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"UmbrixWin.ini", "dotfiles"})) << c.name;
  }
  ::umask(umaskBefore);
}

// A missing folder is made, and its missing parents, for the user alone (the folder that was
// there keeps its mode); one that cannot be (its parent is a regular file, which stops root
// too) gives the system's reason.
TEST_F(UserFile, EditMakesTheFolderOrSaysWhyNot) {
  fs::permissions(dir_, fs::perms::all & ~fs::perms::others_write);
  const fs::path deep = dir_ / "new" / "config" / "UmbrixWin.ini";
  const IniEntry x{"UmbrixWin", "X", "5"};
  const userfiles::EditResult made = editIniFile(deep.string(), {&x, 1});
  EXPECT_TRUE(made.ok) << made.reason;
  EXPECT_EQ(slurp(deep), "[UmbrixWin]\nX=5\n");
  EXPECT_EQ(fs::status(dir_ / "new").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir_ / "new" / "config").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir_).permissions(), fs::perms::all & ~fs::perms::others_write);

  spit(dir_ / "plain", "x");
  const userfiles::EditResult refused =
      editIniFile((dir_ / "plain" / "config" / "UmbrixWin.ini").string(), {&x, 1});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.reason.find("not a directory"), std::string::npos) << refused.reason;
}

// A value that cannot be written plain (a double quote inside it, as a hand-edited list holds)
// does not stop an edit while the file holds it already: its line stays byte for byte and the
// other keys are written. Changed, or new, it is refused and nothing is written.
TEST_F(UserFile, AValueThatIsNotPlainIsKeptWhenUnchanged) {
  const std::string text = "[Extras]\nCities=Tokyo, \"New York City\" ; mine\n[UmbrixWin]\nX=1\n";
  const std::string asRead = "Tokyo, \"New York City\"";
  seed(text);
  const IniEntry same[] = {{"Extras", "Cities", asRead}, {"UmbrixWin", "X", "7"}};
  const userfiles::EditResult kept = editIniFile(file().string(), same);
  EXPECT_TRUE(kept.ok) << kept.reason;
  EXPECT_EQ(slurp(file()), "[Extras]\nCities=Tokyo, \"New York City\" ; mine\n[UmbrixWin]\nX=7\n");

  for (const IniEntry& changed :
       {IniEntry{"Extras", "Cities", "Paris, \"Rome\""}, IniEntry{"Extras", "Places", asRead}}) {
    seed(text);
    const IniEntry entries[] = {changed, {"UmbrixWin", "X", "7"}};
    const userfiles::EditResult refused = editIniFile(file().string(), entries);
    EXPECT_FALSE(refused.ok) << changed.key;
    EXPECT_NE(refused.reason.find("double quote"), std::string::npos) << refused.reason;
    EXPECT_EQ(slurp(file()), text) << changed.key << ": nothing written";
  }
}

// A file whose name is as long as a folder takes (255 bytes) is replaced too, whether its name
// is cut for the temporary file between letters or inside a character of several bytes.
TEST_F(UserFile, ANameOfTheLongestLengthIsReplacedToo) {
  for (const std::string& name :
       {std::string(251, 'a') + ".ini", std::string(236, 'a') + "\u20ac\u20ac\u20ac\u20ac\u20ac.ini"}) {
    ASSERT_EQ(name.size(), 255u);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path path = dir_ / name;
    spit(path, "old");
    EXPECT_EQ(userfiles::replaceAtomically(path.string(), "new"), "") << name;
    EXPECT_EQ(slurp(path), "new");
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{name}) << "nothing left beside";
  }
}

// An edit whose result would pass 1 MiB writes nothing, as a file that large would not be read
// again; one that reaches 1 MiB exactly is written.
TEST_F(UserFile, AnEditPastTheBoundIsRefused) {
  const std::string tail = "\n[UmbrixWin]\n";  // the edit adds "X=5\n", 4 bytes, after it
  for (const std::size_t extra : {0, 1}) {
    const std::string text =
        "; " + std::string(userfiles::kMaxTextBytes - 4 - 2 - tail.size() + extra, 'x') + tail;
    seed(text);
    const IniEntry x{"UmbrixWin", "X", "5"};
    const userfiles::EditResult r = editIniFile(file().string(), {&x, 1});
    EXPECT_EQ(r.ok, extra == 0) << extra << ": " << r.reason;
    if (extra == 0) {
      EXPECT_EQ(slurp(file()), text + "X=5\n");
    } else {
      EXPECT_EQ(r.reason, "the file would grow larger than 1 MiB");
      EXPECT_EQ(slurp(file()), text) << "nothing written";
    }
  }
}

// A relative path (as umbrixwin-render -o takes one) is replaced in its own folder: the current
// one for a bare name, or a folder of one letter.
TEST_F(UserFile, ARelativePathIsReplacedInItsOwnFolder) {
  const fs::path before = fs::current_path();
  fs::create_directories(dir_ / "d");
  fs::current_path(dir_);
  for (const char* path : {"pic.png", "d/pic.png"}) {
    spit(path, "old");
    EXPECT_EQ(userfiles::replaceAtomically(path, "new"), "") << path;
    EXPECT_EQ(slurp(path), "new") << path;
  }
  fs::current_path(before);
  EXPECT_EQ(namesIn(dir_), (std::vector<std::string>{"d", "pic.png"})) << "nothing left beside";
  EXPECT_EQ(namesIn(dir_ / "d"), std::vector<std::string>{"pic.png"}) << "nothing left beside";
}

// A write that fails midway (here at a file size limit, as at a full disk) keeps the old file
// byte for byte, leaves no temporary file, and gives the system's reason.
TEST_F(UserFile, AFailedWriteKeepsTheOldFileAndSaysWhy) {
  const std::string old = "; " + std::string(3000, 'x') + "\n[UmbrixWin]\nX=1\n";
  seed(old);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // write() then fails with EFBIG instead of the signal
    const rlimit limit{1024, 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string reason = saveFive({1, 2, 3, 4, 0}).reason;
    ::_exit(::write(pipeFds[1], reason.data(), reason.size()) >= 0 ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string reason;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, std::size_t(n));
  ::close(pipeFds[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(reason, "file too large");
  EXPECT_EQ(slurp(file()), old);
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"UmbrixWin.ini"});
}

// A profile the user may not write (made read-only to keep it as it is, or another user's in the
// user's folder) is not replaced, though the folder would allow the rename: Save says
// "permission denied" and the file stays byte for byte. Run as root, the edit is made by a child
// that is user 65534, in a folder of its own.
TEST_F(UserFile, AFileTheUserMayNotWriteIsNotReplaced) {
  const bool root = ::geteuid() == 0;
  const std::string old = "; keep\n[UmbrixWin]\nX=1\n";
  const struct {
    const char* name;
    bool othersFile;  // owned by root, mode 0644; else the user's own, mode 0444
  } cases[] = {{"the user's own, read-only", false}, {"root's, in the user's folder", true}};
  for (const auto& c : cases) {
    if (c.othersFile && !root) continue;  // no other owner can be given without root
    seed(old);
    if (root) {
      ASSERT_EQ(::chown(dir_.c_str(), 65534, 65534), 0);
      ASSERT_EQ(::chown(file().c_str(), c.othersFile ? 0 : 65534, c.othersFile ? 0 : 65534), 0);
    }
    ::chmod(file().c_str(), c.othersFile ? 0644 : 0444);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
      // A TMPDIR under /root is out of user 65534's reach.
      const std::string reason = ::access(dir_.c_str(), W_OK | X_OK) != 0 ? std::string("unreachable")
                                                                          : saveFive({1, 2, 3, 4, 0}).reason;
      ::_exit(::write(pipeFds[1], reason.data(), reason.size()) >= 0 ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string reason;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      reason.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    ::waitpid(pid, nullptr, 0);
    if (reason == "unreachable") GTEST_SKIP() << "user 65534 cannot reach " << dir_;
    EXPECT_EQ(reason, "permission denied") << c.name;
    EXPECT_EQ(slurp(file()), old) << c.name;
    EXPECT_EQ(namesIn(dir_), std::vector<std::string>{"UmbrixWin.ini"}) << c.name;
    fs::remove(file());
  }
}

// Root's Save of a user's profile (sudo with the user's HOME) leaves the file the user's, with its
// mode: a root-owned profile would refuse every later Save of the user's.
// The owner and the group are each kept, also when only one of them is root's.
TEST_F(UserFile, ASaveByRootKeepsTheUsersOwnerAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const struct {
    uid_t uid;
    gid_t gid;
  } owners[] = {{65534, 65533}, {65534, 0}, {0, 65533}};
  for (const auto& o : owners) {
    seed("; theirs\n[UmbrixWin]\nX=7\n");
    ASSERT_EQ(::chown(file().c_str(), o.uid, o.gid), 0);
    ASSERT_EQ(::chmod(file().c_str(), 0640), 0);
    const userfiles::EditResult r = saveFive({1, 2, 3, 4, 0});
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(slurp(file()), "; theirs\n[UmbrixWin]\nX=1\nY=2\nW=3\nH=4\nShowTime=0\n");
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, o.uid);
    EXPECT_EQ(st.st_gid, o.gid) << "owner " << o.uid;
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

// ---- What is not a regular text file ------------------------------------------------------------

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

// A profile that is not a regular text file of at most 1 MiB, or whose links loop, is neither read
// (every key reads as its default, at once: a FIFO does not block) nor replaced, and a Save says
// why.
TEST_F(UserFile, WhatIsNotARegularTextFileIsNeitherReadNorReplaced) {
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
      {"a link to a null device",
       [](const fs::path& p) {
         // Root links to a device made here: were the check to fail, its rename would replace the
         // machine's /dev/null. Another user links to /dev/null, which it may not replace.
         const fs::path own = p.parent_path() / "null";
         const bool made = ::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         return ::symlink(made ? own.c_str() : "/dev/null", p.c_str()) == 0;
       },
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
      {"a link to itself", [](const fs::path& p) { return ::symlink(p.filename().c_str(), p.c_str()) == 0; },
       "too many levels of symbolic links"},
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
    const userfiles::TextFile read = userfiles::readTextFile(file().string());
    EXPECT_NE(read.problem.find(c.reason), std::string::npos)
        << c.name << ": want \"" << c.reason << "\" got \"" << read.problem << "\"";
    EXPECT_TRUE(!read.exists && read.bytes.empty()) << c.name << ": not read";
    const userfiles::EditResult r = saveFive({1, 2, 3, 4, 0});
    ::alarm(0);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos)
        << c.name << ": want \"" << c.reason << "\" got \"" << r.reason << "\"";
    // What cannot be read as text is replaced by a direct call; what is no file, or cannot be
    // found through its links, is not.
    if (std::string_view(c.reason) != "not text" && std::string_view(c.reason) != "larger than 1 MiB") {
      EXPECT_EQ(userfiles::replaceAtomically(file().string(), "new"), c.reason) << c.name;
      EXPECT_EQ(userfiles::regularOrMissing(file().string()), c.reason) << c.name;
    }
    EXPECT_EQ(fingerprint(file()), before) << c.name << ": replaced";
    const std::vector<std::string> names = namesIn(dir_);
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }))
        << c.name << ": a temporary file was left";
  }
}

// A chain of links is followed as far as the kernel follows one, 40 links: a profile the clock
// can read through them is saved through them too, and a 41st link stops the read and the Save
// alike.
TEST_F(UserFile, AChainOfLinksIsFollowedAsFarAsTheKernelGoes) {
  seed("[UmbrixWin]\nX=100\n");
  fs::path prev = file().filename();
  for (int n = 1; n <= 41; ++n) {
    const fs::path link = dir_ / ("link" + std::to_string(n));
    fs::create_symlink(prev, link);
    prev = link.filename();
  }
  const struct {
    int links;
    bool followed;
  } cases[] = {{40, true}, {41, false}};
  const IniEntry x{"UmbrixWin", "X", "7"};
  for (const auto& c : cases) {
    const std::string start = (dir_ / ("link" + std::to_string(c.links))).string();
    const userfiles::TextFile read = userfiles::readTextFile(start);
    const userfiles::EditResult r = editIniFile(start, {&x, 1});
    if (c.followed) {
      EXPECT_TRUE(read.exists) << c.links << " links: " << read.problem;
      EXPECT_TRUE(r.ok) << c.links << " links: " << r.reason;
      EXPECT_EQ(slurp(file()), "[UmbrixWin]\nX=7\n") << c.links << " links";
    } else {
      EXPECT_EQ(read.problem, "too many levels of symbolic links") << c.links << " links";
      EXPECT_EQ(r.reason, "too many levels of symbolic links") << c.links << " links";
    }
  }
}

// The bound holds to the byte, by the size stat gives and by what is read when stat tells no size
// (a procfs file here, as a file that grows after it was looked at): more than the bound is too
// large, never a file cut short or no file at all; a read that fails gives the system's reason, so
// that a Save does not take an unreadable profile for a missing one and replace it.
TEST_F(UserFile, ReadingKeepsTheBoundAndTellsAFailedRead) {
  spit(file(), "0123456789");
  const userfiles::TextFile exact = userfiles::readTextFile(file().string(), 10);
  EXPECT_TRUE(exact.exists && exact.bytes == "0123456789" && exact.problem.empty()) << exact.problem;
  spit(file(), "0123456789a");
  EXPECT_EQ(userfiles::readTextFile(file().string(), 10).problem, "larger than 10 bytes");
  const struct {
    const char* path;
    const char* problem;
  } cases[] = {{"/proc/self/maps", "larger than 16 bytes"}, {"/proc/self/mem", "input/output error"}};
  for (const auto& c : cases) {
    struct stat st {};
    ASSERT_EQ(::stat(c.path, &st), 0) << c.path;
    ASSERT_TRUE(S_ISREG(st.st_mode) && st.st_size == 0) << c.path << ": a regular file of no size";
    const userfiles::TextFile f = userfiles::readTextFile(c.path, 16);
    EXPECT_EQ(f.problem, c.problem) << c.path;
    EXPECT_FALSE(f.exists) << c.path;
  }
}

// ---- Two writers, a kill, a held lock -----------------------------------------------------------

// Two processes each writing keys of their own, one edit at a time, lose none of each other's
// keys: each edit reads the file afresh under the lock.
TEST_F(UserFile, ConcurrentWritersLoseNothing) {
  seed("; mine\n[Foreign]\nkept=yes\n");
  constexpr int kKeys = 40;
  const char* prefixes[] = {"a", "b"};
  std::vector<pid_t> children;
  for (const char* prefix : prefixes) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kKeys; ++i) {
        const std::string key = prefix + std::to_string(i), value = std::to_string(i);
        const IniEntry e{"UmbrixWin", key, value};
        if (!editIniFile(file().string(), {&e, 1}).ok) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid << " failed an edit";
  }
  const std::string text = slurp(file());
  EXPECT_EQ(text.find("; mine\n[Foreign]\nkept=yes\n"), 0u) << text;
  const userfiles::IniText ini(text);
  for (const char* prefix : prefixes)
    for (int i = 0; i < kKeys; ++i) {
      const std::string key = prefix + std::to_string(i);
      EXPECT_EQ(ini.getInt("UmbrixWin", key, -1), i) << "key " << key;
    }
}

// Each snapshot of the file while two processes each Save their own five values 50 times at once
// holds one process's five values (or the first file's), never a mix, and keeps the other lines.
TEST_F(UserFile, TwoProcessesSavingAtOnceNeverMix) {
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
    const Five got = readFive();
    ++snapshots;
    if (got != seedValues && got != values[0] && got != values[1]) {
      if (mixed++ == 0) firstMix = describe(got);
    }
    if (slurp(file()).find("; mine\n[Foreign]\nkept=yes\n") != 0) ++mixed;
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
  const Five last = readFive();
  EXPECT_TRUE(last == values[0] || last == values[1]) << describe(last);
}

// A process killed (SIGKILL) at random moments while it saves over and over leaves the file as one
// whole version every time; the lock it leaves behind does not stop the next Save.
TEST_F(UserFile, AKilledSaveLeavesOneWholeVersion) {
  seed("; mine\n[UmbrixWin]\nX=0\nY=0\nW=0\nH=0\nShowTime=0\n");
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayUs(0, 20000);
  int broken = 0, written = 0;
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
    const Five got = readFive();
    written += got[0] > 0;
    const bool whole = std::all_of(got.begin(), got.end(), [&](int x) { return x == got[0] && x >= 0; });
    if (!whole || slurp(file()).find("; mine\n[UmbrixWin]\n") != 0) {
      if (broken++ == 0) firstBroken = "round " + std::to_string(round) + ": " + describe(got);
    }
  }
  EXPECT_EQ(broken, 0) << firstBroken;
  EXPECT_GT(written, 0) << "no round got as far as one whole Save";
  const auto start = std::chrono::steady_clock::now();
  const userfiles::EditResult r = saveFive({7, 7, 7, 7, 7});
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500))
      << "a dead process's lock is taken over";
  EXPECT_EQ(describe(readFive()), "7 7 7 7 7");
}

// While another live process holds the lock (a copy of ours, or an older one through Qt's
// QLockFile), a Save gives up after about 2 s naming the lock file and the holder, and writes
// nothing; once that process is dead its lock file no longer counts, for us nor for QLockFile.
TEST_F(UserFile, LockHeldByALiveProcessTimesOutAndADeadOnesDoesNot) {
  const std::string lockName = file().string() + ".lock";
  const struct {
    const char* name;
    std::function<bool()> hold;  // takes the lock in the child; true when it has it
  } holders[] = {
      {"FileLock",
       [&] { return (new userfiles::FileLock(lockName, std::chrono::milliseconds(0)))->locked(); }},
      {"QLockFile", [&] { return (new QLockFile(QString::fromStdString(lockName)))->tryLock(0); }},
  };
  for (const auto& h : holders) {
    seed("[UmbrixWin]\nX=1\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const char ok = h.hold() ? 'y' : 'n';  // the lock object is never freed: held until killed
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, 'y') << h.name;

    auto start = std::chrono::steady_clock::now();
    const userfiles::EditResult held = saveFive({1, 2, 3, 4, 5});
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(held.ok) << h.name;
    EXPECT_EQ(held.reason, "the lock file " + lockName + " is held by another program (process " +
                               std::to_string(pid) + ")")
        << h.name;
    EXPECT_TRUE(waited >= 1.5 && waited <= 4.0) << h.name << ": gave up after " << waited << " s";
    EXPECT_EQ(slurp(file()), "[UmbrixWin]\nX=1\n") << h.name;

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_TRUE(fs::exists(lockName)) << h.name << ": the dead process's lock file stays behind";
    QLockFile older(QString::fromStdString(lockName));
    EXPECT_TRUE(older.tryLock(0)) << h.name << ": QLockFile takes over the dead process's lock";
    older.unlock();
    start = std::chrono::steady_clock::now();
    const userfiles::EditResult free = saveFive({1, 2, 3, 4, 5});
    EXPECT_TRUE(free.ok) << h.name << ": " << free.reason;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << h.name;
    EXPECT_EQ(describe(readFive()), "1 2 3 4 5") << h.name;
  }
}

// A lock file name taken by something else than a regular file (here a FIFO) is not opened:
// the edit gives up at once and says so, and the FIFO stays.
TEST_F(UserFile, ALockFileThatIsNoFileIsNotOpened) {
  seed("[UmbrixWin]\nX=1\n");
  const std::string lockName = file().string() + ".lock";
  ASSERT_EQ(::mkfifo(lockName.c_str(), 0600), 0);
  ::alarm(20);
  const userfiles::EditResult r = saveFive({1, 2, 3, 4, 5});
  ::alarm(0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, "the lock file " + lockName + " is not a regular file");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(lockName)));
  EXPECT_EQ(slurp(file()), "[UmbrixWin]\nX=1\n");
}

// ---- One edit as the system sees it -------------------------------------------------------------

// The process's open descriptors, by number.
std::vector<int> openDescriptors() {
  std::vector<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  for (const dirent* e; (e = ::readdir(dir)) != nullptr;)
    if (e->d_name[0] != '.' && std::atoi(e->d_name) != ::dirfd(dir)) fds.push_back(std::atoi(e->d_name));
  ::closedir(dir);
  std::sort(fds.begin(), fds.end());
  return fds;
}

// Reads, replacements, edits and locks, done and refused, leave the process's descriptors as they
// were: the clock runs for months, and each Save that kept one would bring it nearer the limit.
TEST_F(UserFile, NoDescriptorIsLeftOpen) {
  const std::vector<int> before = openDescriptors();
  ASSERT_FALSE(before.empty());
  const std::string lockName = file().string() + ".lock";
  const IniEntry x{"UmbrixWin", "X", "5"};
  const struct {
    const char* name;
    std::function<void()> run;
  } steps[] = {
      {"a read of no file", [&] { userfiles::readTextFile(file().string()); }},
      {"an edit that makes the file",
       [&] {
         EXPECT_TRUE(saveFive({1, 2, 3, 4, 0}).ok);
       }},
      {"a read", [&] { EXPECT_TRUE(userfiles::readTextFile(file().string()).exists); }},
      {"a read of too much", [&] { userfiles::readTextFile(file().string(), 4); }},
      {"a read of no text", [&] { userfiles::readTextFile("/proc/self/exe"); }},
      {"a replacement", [&] { EXPECT_EQ(userfiles::replaceAtomically(file().string(), "[a]\n"), ""); }},
      {"an edit while the lock is held",
       [&] {
         const userfiles::FileLock held(lockName, std::chrono::milliseconds(0));
         ASSERT_TRUE(held.locked());
         EXPECT_FALSE(editIniFile(file().string(), {&x, 1}, std::chrono::milliseconds(50)).ok);
       }},
      {"an edit",
       [&] {
         EXPECT_TRUE(editIniFile(file().string(), {&x, 1}).ok);
       }},
  };
  for (const auto& step : steps) {
    step.run();
    EXPECT_EQ(openDescriptors(), before) << "after " << step.name;
  }
}

// Run as a child process under strace by OneSaveIsOneTemporaryFileAndOneRename.
TEST(UserFileChild, SavesOnce) {
  const char* path = std::getenv("USERFILE_CHILD_SAVE");
  if (path == nullptr) GTEST_SKIP() << "runs only as a child under strace";
  const IniEntry entries[] = {{"UmbrixWin", "X", "1"},
                              {"UmbrixWin", "Y", "2"},
                              {"UmbrixWin", "W", "3"},
                              {"UmbrixWin", "H", "4"},
                              {"UmbrixWin", "ShowTime", "0"}};
  const userfiles::EditResult r = editIniFile(path, entries);
  ASSERT_TRUE(r.ok) << r.reason;
}

// strace -f -e trace=file of one Save over an existing profile: in the profile's folder exactly
// one file is made besides the lock file, and it is renamed over the profile, the one rename.
TEST_F(UserFile, OneSaveIsOneTemporaryFileAndOneRename) {
  const char* strace = "/usr/bin/strace";
  if (::access(strace, X_OK) != 0) GTEST_SKIP() << "strace is not installed (scripts/deps.sh test brings it)";
  seed("[UmbrixWin]\nX=100\n");
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const fs::path log = dir_.parent_path() / ("strace-" + std::to_string(::getpid()) + ".log");
  // Each path in single quotes for the shell: the checkout's or TMPDIR's may hold a space.
  const auto quoted = [](const std::string& s) {
    std::string q = "'";
    for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  const std::string command =
      std::string(strace) + " -f -qq -e trace=file -o " + quoted(log.string()) +
      " env ASAN_OPTIONS=detect_leaks=0 USERFILE_CHILD_SAVE=" + quoted(file().string()) + " " + quoted(self) +
      " --gtest_filter=UserFileChild.SavesOnce >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  const std::string trace = slurp(log);
  fs::remove(log);
  if (status != 0 && trace.find("ptrace") != std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << trace;
  ASSERT_EQ(status, 0) << "the traced Save failed\n" << trace;
  EXPECT_EQ(describe(readFive()), "1 2 3 4 0");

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
