// What the shell tests share: a temporary profile directory (XDG_CONFIG_HOME) made before the
// first test and removed after the last, and the raw contents of the profile.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/framework.h"

namespace shelltest {

// The temporary XDG_CONFIG_HOME of this test executable.
inline std::filesystem::path& configHome() {
  static std::filesystem::path dir;
  return dir;
}

// A death test's child is this executable run again, and it ends without TearDown: it takes
// the parent's directory (named in UMBRIXWIN_TEST_CONFIG_HOME) rather than leave one of its own
// behind in the temporary folder at each run.
class ProfileDirEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (const char* parents = std::getenv("UMBRIXWIN_TEST_CONFIG_HOME")) {
      configHome() = parents;
    } else {
      std::string pattern = (std::filesystem::temp_directory_path() / "umbrixwin-shell-XXXXXX").string();
      ASSERT_NE(mkdtemp(pattern.data()), nullptr);
      configHome() = pattern;
      owner_ = true;
      setenv("UMBRIXWIN_TEST_CONFIG_HOME", pattern.c_str(), 1);
    }
    setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
  }
  void TearDown() override {
    if (owner_) std::filesystem::remove_all(configHome());
  }

 private:
  bool owner_ = false;
};

inline const ::testing::Environment* const kProfileDir =
    ::testing::AddGlobalTestEnvironment(new ProfileDirEnvironment);

// Every file under the profile directory, removed: the next read finds no profile.
inline void clearProfile() {
  for (const auto& entry : std::filesystem::directory_iterator(configHome()))
    std::filesystem::remove_all(entry);
}

// The profile file's contents; empty when there is no file.
inline std::string profileText() {
  std::ifstream in(platform::ProfilePath());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace shelltest
