// The user's profile over userfiles/.
#include <cstdlib>

#include "framework/framework.h"

namespace platform {

// Why there is no profile path: no folder to keep it in.
constexpr const char* kNoHome = "no home folder (set HOME or XDG_CONFIG_HOME)";

std::string ProfilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // The null test must come first; an empty value then fails the second test, since its first
  // character is the terminating zero.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/UmbrixWin.ini";
  const std::string home = userfiles::homeFolder();
  // Without the empty case the result would be "/.config/UmbrixWin.ini", and callers could not
  // tell that there is no home.
  return home.empty() ? std::string() : home + "/.config/UmbrixWin.ini";
}

LoadedProfile::LoadedProfile() : LoadedProfile(ProfilePath()) {}

// path is copied, not moved, into the first argument: the second argument reads it too, and the
// order of evaluation is unspecified.
LoadedProfile::LoadedProfile(std::string path)
    : LoadedProfile(path,
                    path.empty() ? userfiles::TextFile{false, {}, kNoHome} : userfiles::readTextFile(path)) {}

// Takes text and problem from one read, so the two always agree.
LoadedProfile::LoadedProfile(std::string path, userfiles::TextFile file)
    : IniText(std::move(file.bytes)), path_(std::move(path)), problem_(std::move(file.problem)) {}

ProfileWriteResult WriteProfileStrings(std::span<const ProfileEntry> entries) {
  const std::string path = ProfilePath();
  if (path.empty()) return {false, kNoHome};
  return userfiles::editIniFile(path, entries);
}

}  // namespace platform
