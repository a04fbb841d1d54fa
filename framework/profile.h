// The user's profile: one INI file per user, ${XDG_CONFIG_HOME:-~/.config}/UmbrixWin.ini, shared
// by every copy of the program; several copies may read and write it at once.
//
// The file is the user's: a write changes only the lines of the keys it is given and keeps every
// other byte (comments, blank lines, other sections, lines that are not INI, CRLF line endings, a
// last line without a line ending). Only a regular file of at most 1 MiB of UTF-8 text without NUL
// bytes is read or replaced; anything else (a FIFO, a device, a socket, a folder, a link to one of
// them, a larger file, binary data) is neither opened for reading nor replaced.
//
// The INI syntax read, as QSettings read it for plain ASCII names:
// - a line is "[name]" (a section), "key=value", a comment (first non-blank character ';' or '#'),
//   blank, or anything else (kept, never read); lines end at "\n", and a "\r" before it belongs to
//   the line ending; a UTF-8 byte-order mark at the start is skipped;
// - section names and keys are compared byte for byte, case-sensitively, after dropping spaces and
//   tabs around them; keys before the first section belong to no section;
// - the value is what follows the first '=': from a ';' outside double quotes on is a comment,
//   spaces and tabs around the value are dropped, then one pair of double quotes about the whole
//   of it; a ',' outside quotes makes it a list, which is no integer;
// - a key given twice in a section (or in two sections of the same name) reads as its last line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The profile's path: $XDG_CONFIG_HOME/UmbrixWin.ini, or, when XDG_CONFIG_HOME is unset, empty or
// relative (the XDG rules ignore a relative one), ~/.config/UmbrixWin.ini. The home folder is
// $HOME, or the user's password entry when HOME is unset or empty. Empty when neither gives one.
std::string ProfilePath();

// The profile as read and judged once, at one moment: the clock reads its settings from one of
// these at start, so that a profile it cannot use is reported once, not once per key.
class LoadedProfile {
 public:
  // Reads the file at ProfilePath(), or at path. Never blocks: stat() must show a regular file of
  // at most 1 MiB before the file is opened (without waiting, O_NONBLOCK), and fstat() must show
  // the same of what was opened.
  LoadedProfile();
  explicit LoadedProfile(std::string path);

  const std::string& path() const { return path_; }
  // Why the file is not used, for a message: "not a regular file", "larger than 1 MiB", "not text
  // (a NUL byte or bytes that are not UTF-8)", "no home folder", or the system's reason
  // ("permission denied"). Every key then reads as absent. Empty when the file was read, or when
  // there is none (no profile is no fault).
  const std::string& problem() const { return problem_; }

  // The value of key in section as a decimal integer: an optional sign and digits only, within
  // -32768 .. 32767 (negative values read back negative; leading zeros are allowed). An absent
  // key, an empty value, any other text ("abc", "12px", "1.5", "0x10", "1,2") or a value outside
  // 16 bits reads as def. Spaces around a value and double quotes about it belong to the INI
  // syntax and are dropped before the value is judged.
  std::int16_t getInt(std::string_view section, std::string_view key, std::int16_t def) const;
  // The value of key in section as text (UTF-8, INI syntax dropped as above; no escapes are
  // interpreted), or def when the key is absent.
  std::string getString(std::string_view section, std::string_view key, std::string_view def) const;

 private:
  std::string path_;
  std::string text_;     // the file's bytes; empty when there is none or it is not used
  std::string problem_;  // see problem()
};

// LoadedProfile().getInt(section, key, def): reads the file afresh and says nothing of a problem.
std::int16_t GetProfileInt(std::string_view section, std::string_view key, std::int16_t def);
// LoadedProfile().getString(section, key, def), likewise.
std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def);

// One key to write. Section and key are plain names (not empty, no spaces or tabs around them, no
// line break, no ']' in a section, no '=' in a key, not starting with '[', ';' or '#'); the value
// is UTF-8 without a line break, NUL or double quote. A value with spaces or tabs around it, or
// holding ';' or ',', is written between double quotes so that it reads back as given.
struct ProfileEntry {
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// What a write did: ok, or why nothing was written, for a message naming the profile's path:
// "not a regular file", "larger than 1 MiB", "not text (...)", "the lock file PATH is held by
// another program (process N)", or the system's reason ("permission denied", "no space left on
// device").
struct ProfileWriteResult {
  bool ok = false;
  std::string reason;
};

// Writes all entries, in any number of sections, in one replacement of the file: under a lock
// file beside it (PATH.lock; given up after 2 s; a lock left by a dead process is taken over), the
// file is read again, so that what another copy wrote meanwhile to other keys is kept, the
// entries are applied in order, and the result is written to a new file in the same folder,
// flushed to disk (fsync) and renamed over the old one, whose permissions it keeps. A profile
// that is a symbolic link is written where the link points; the link stays. The folder is made
// when missing. Where the lines go:
// - a key already in its section: its last line is replaced by "key=value" (the line's own line
//   ending stays; spacing and a comment on that line do not);
// - a key not yet in its section: a new line after the last key line of the section's last
//   occurrence (after its header when it has no keys), so blank lines and comments that follow
//   stay where they are, before the next section;
// - a section not yet in the file: a blank line (unless the file is empty or ends in one), the
//   header and its keys at the end of the file.
// New lines end as the file's first line does ("\r\n" or "\n"); the last line of the file gets a
// line ending only when a new line must follow it. Nothing is written when any entry is not
// plain or the file may not be replaced.
ProfileWriteResult WriteProfileStrings(std::span<const ProfileEntry> entries);
// WriteProfileStrings with one entry; true when written.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

}  // namespace platform
