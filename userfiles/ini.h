// INI files read and edited line by line: an edit changes only the lines of the keys it is given
// and keeps every other byte (comments, blank lines, other sections, lines that are not INI, CRLF
// line endings, a byte-order mark, a last line without a line ending).
//
// The syntax read, as QSettings reads it for plain ASCII names:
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

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace userfiles {

// The text of an INI file, for reading values.
class IniText {
 public:
  IniText() = default;
  explicit IniText(std::string bytes) : bytes_(std::move(bytes)) {}

  // The value of key in section (INI syntax dropped as above; no escapes are interpreted), or
  // nullopt when the key is absent.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // The value as a decimal integer: an optional sign and digits only, within -32768 .. 32767
  // (leading zeros allowed). An absent key, an empty value, any other text ("abc", "12px", "1.5",
  // "0x10", "1,2") or a value outside 16 bits gives def.
  std::int16_t getInt(std::string_view section, std::string_view key, std::int16_t def) const;
  // value(section, key), or def when absent.
  std::string getString(std::string_view section, std::string_view key, std::string_view def) const;

 private:
  std::string bytes_;
};

// One key to write. Section and key are plain names (not empty, no spaces or tabs around them, no
// line break, no ']' in a section, no '=' in a key, not starting with '[', ';' or '#'); the value
// is UTF-8 without a line break, NUL or double quote. A value with spaces or tabs around it, or
// holding ';' or ',', is written between double quotes so that it reads back as given.
struct IniEntry {
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

// Why entry cannot be written as one plain line; empty when it can.
std::string iniEntryProblem(const IniEntry& entry);

// text with entries applied in order (each must be plain):
// - a key already in its section: its last line is replaced by "key=value" (the line's own line
//   ending stays; spacing and a comment on that line do not);
// - a key not yet in its section: a new line after the last key line of the section's last
//   occurrence (after its header when it has no keys), so blank lines and comments that follow
//   stay where they are, before the next section;
// - a section not yet in the text: a blank line (unless the text is empty or ends in one), the
//   header and its keys at the end.
// New lines end as the first line does ("\r\n" or "\n"); the last line gets a line ending only
// when a new line must follow it.
std::string withIniEntries(std::string_view text, std::span<const IniEntry> entries);

// What an edit of a file did: ok, or why nothing was written (see userfile.h for the phrases).
struct EditResult {
  bool ok = false;
  std::string reason;
};

// Writes entries into the INI file at path in one replacement (replaceAtomically): under the lock
// file TARGET.lock beside the file the links of path lead to (FileLock, given up after
// lockTimeout), the file is read afresh (readTextFile: what another process wrote meanwhile to
// other keys is kept), entries are applied (withIniEntries) and the result replaces the file.
// The folder is made when missing. An entry that is not plain is left out when the file already
// holds its value (its line stays as it is). Nothing is written when another entry is not plain,
// the file is not a regular text file of at most 1 MiB, or the result would be larger.
EditResult editIniFile(const std::string& path, std::span<const IniEntry> entries,
                       std::chrono::milliseconds lockTimeout = std::chrono::milliseconds(2000));

}  // namespace userfiles
