// The user's profile: one INI file per user, ${XDG_CONFIG_HOME:-~/.config}/UmbrixWin.ini, shared
// by every copy of the program; several copies may read and write it at once. Read and edited
// line by line through userfiles/ (ini.h gives the syntax): a write changes only the lines of its
// keys, and only a regular text file of at most 1 MiB is ever read or replaced.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "userfiles/ini.h"
#include "userfiles/userfile.h"

namespace platform {

// $XDG_CONFIG_HOME/UmbrixWin.ini, or, when XDG_CONFIG_HOME is unset, empty or relative (the XDG
// rules ignore a relative one), HOME/.config/UmbrixWin.ini with the home folder of
// userfiles::homeFolder() ($HOME, else the password entry's). Empty when there is no home folder.
std::string ProfilePath();

// The profile as read and judged once: the clock reads its settings from one of these at start,
// so that a profile it cannot use is reported once, not once per key.
class LoadedProfile : public userfiles::IniText {
 public:
  // Reads the file at ProfilePath(), or at path, with userfiles::readTextFile (never blocks).
  LoadedProfile();
  explicit LoadedProfile(std::string path);

  const std::string& path() const { return path_; }
  // Why the file is not used, for a message: "no home folder" or a reason of userfiles
  // ("not a regular file", "larger than 1 MiB", "permission denied", ...). Every key then reads
  // as absent. Empty when the file was read, or when there is none (no profile is no fault).
  const std::string& problem() const { return problem_; }

 private:
  LoadedProfile(std::string path, userfiles::TextFile file);
  std::string path_, problem_;
};

// LoadedProfile().getInt / getString: reads the file afresh and says nothing of a problem.
std::int16_t GetProfileInt(std::string_view section, std::string_view key, std::int16_t def);
std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def);

using ProfileEntry = userfiles::IniEntry;
using ProfileWriteResult = userfiles::EditResult;

// userfiles::editIniFile on ProfilePath(): all entries in one atomic replacement of the file under
// the lock file beside it, given up after 2 s; ok, or why nothing was written.
ProfileWriteResult WriteProfileStrings(std::span<const ProfileEntry> entries);
// WriteProfileStrings with one entry; true when written.
bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value);

}  // namespace platform
