// Files that belong to the user: read only when they are regular text files of bounded size,
// replaced only by one atomic rename, and never opened, blocked on or replaced when they are
// something else (a FIFO, a device, a socket, a folder, or a link to one of them).
//
// Every reason returned is a short lower-case phrase for a message that names the path, e.g.
// "The settings could not be saved to PATH: REASON.": the system's own text for an errno
// ("permission denied", "no space left on device") or one of the phrases below.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace userfiles {

inline constexpr std::size_t kMaxTextBytes = std::size_t{1} << 20;  // 1 MiB, the default bound

inline constexpr std::string_view kNotRegular = "not a regular file";
inline constexpr std::string_view kTooLarge = "larger than 1 MiB";
inline constexpr std::string_view kNotText = "not text (a NUL byte or bytes that are not UTF-8)";

// strerror(e) with its first letter small, to follow a colon: "permission denied".
std::string errorText(int e);

// The home folder: $HOME when set and not empty, else the user's password entry's (an absolute
// path); empty when neither gives one. Never "/" for want of one.
std::string homeFolder();

// path with every symbolic link on its last component followed (a relative link from the link's
// own folder), up to the kernel's 40 links; path itself when it is no link. A link to a file not
// made yet gives the path the file will have. Empty, and reason set, when the links loop or cannot
// be read.
std::string resolveLinks(const std::string& path, std::string& reason);

// Empty when path (links followed) is a regular file or names nothing; else why it may be neither
// read nor replaced: kNotRegular, or the system's reason when stat() fails for another cause than
// a missing file. Only stat() is called: nothing is opened.
std::string regularOrMissing(const std::string& path);

// A text file as read by readTextFile.
struct TextFile {
  bool exists = false;  // a regular file was found and read
  std::string bytes;    // its content, when exists
  std::string problem;  // why it was not read; empty when read or when there is no file
};

// Reads path (links followed) when it is a regular file of at most maxBytes bytes of UTF-8 text
// without NUL bytes. Never blocks and never opens anything else: stat() must show a regular file
// before the open, which does not wait (O_NONBLOCK, so a FIFO swapped in meanwhile does not hang
// it), and fstat() must show one after. At most maxBytes + 64 KiB are ever held, however large the
// file. A missing file is no problem (exists false, problem empty); otherwise problem is
// kNotRegular, kTooLarge (for the default bound), kNotText or the system's reason.
TextFile readTextFile(const std::string& path, std::size_t maxBytes = kMaxTextBytes);

// Replaces the file at path (links followed: the link stays a link and its target is replaced)
// by bytes, in one atomic step: a new file is made in the target's folder (".NAME.XXXXXX"), given
// the old file's permission bits (and owner, where allowed), written, flushed to disk (fsync),
// and renamed over the target; the folder is then synced. Readers see the old file or the new one,
// never a part. A target that exists and is not a regular file is not touched (kNotRegular), nor
// one the process may not write ("permission denied"), though its folder would take the rename.
// The folder must exist. Empty when done, else the reason; the temporary file is then removed.
std::string replaceAtomically(const std::string& path, std::string_view bytes);

// A file name cut to at most room bytes at a UTF-8 character's start: the part of NAME that a
// temporary name beside NAME keeps when NAME is near the longest name a folder takes.
std::string cutName(std::string_view name, std::size_t room);

// An exclusive lock between processes, named by a lock file: flock() on lockPath, which the
// kernel releases when the holder dies, so a killed holder never leaves a lock that counts. The
// holder writes its process id, program and host into the file, one a line, as Qt's QLockFile
// does; QLockFile flocks its file too, so the two exclude each other and each takes over a lock
// the other left behind a dead process. The lock file is removed on release.
class FileLock {
 public:
  // Tries for up to timeout; locked() tells whether it was had, problem() why not: "the lock file
  // PATH is held by another program (process N)" (without the process when the file names none),
  // "the lock file PATH is not a regular file" (then it is not opened), "the lock file PATH
  // cannot be made: REASON", or "the lock file PATH cannot be locked: REASON" (flock refused for
  // another cause than another holder).
  FileLock(std::string lockPath, std::chrono::milliseconds timeout);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool locked() const { return fd_ >= 0; }
  const std::string& problem() const { return problem_; }

 private:
  std::string path_;
  std::string problem_;
  int fd_ = -1;
};

}  // namespace userfiles
