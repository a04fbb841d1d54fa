// The user's profile over userfiles/; see profile.h.
#include "framework/profile.h"

#include <cstdlib>

#include "userfiles/userfile.h"

namespace platform {

std::string ProfilePath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/UmbrixWin.ini";
  const std::string home = userfiles::homeFolder();
  return home.empty() ? std::string() : home + "/.config/UmbrixWin.ini";
}

LoadedProfile::LoadedProfile() : LoadedProfile(ProfilePath()) {}

LoadedProfile::LoadedProfile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) {
    problem_ = "no home folder";
    return;
  }
  userfiles::TextFile f = userfiles::readTextFile(path_);
  problem_ = std::move(f.problem);
  static_cast<userfiles::IniText&>(*this) = userfiles::IniText(std::move(f.bytes));
}

std::int16_t GetProfileInt(std::string_view section, std::string_view key, std::int16_t def) {
  return LoadedProfile().getInt(section, key, def);
}

std::string GetProfileString(std::string_view section, std::string_view key, std::string_view def) {
  return LoadedProfile().getString(section, key, def);
}

ProfileWriteResult WriteProfileStrings(std::span<const ProfileEntry> entries) {
  const std::string path = ProfilePath();
  if (path.empty()) return {false, "no home folder"};
  return userfiles::editIniFile(path, entries);
}

bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  const ProfileEntry entry{section, key, value};
  return WriteProfileStrings({&entry, 1}).ok;
}

}  // namespace platform
