// One-key reads and writes of the user's profile for tests, over what the program uses: a
// LoadedProfile read afresh each time, and WriteProfileStrings with one entry.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/framework.h"

namespace profiletest {

// The key's integer as the clock reads it, or def; says nothing of a problem with the file.
inline std::int16_t GetProfileInt(std::string_view section, std::string_view key, std::int16_t def) {
  return platform::LoadedProfile().getInt(section, key, def);
}

// True when the key was written.
inline bool WriteProfileString(std::string_view section, std::string_view key, std::string_view value) {
  const platform::ProfileEntry entry{section, key, value};
  return platform::WriteProfileStrings({&entry, 1}).ok;
}

}  // namespace profiletest
