// What the profile costs the clock: reading a usual profile at start, refusing a 50 MB one (which
// once froze the window for 16 s), and one Save of the five keys (two fsyncs, so the disk sets
// the figure). Targets: reading and refusing well under 1 ms; a Save under 50 ms on a local disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "userfiles/ini.h"
#include "userfiles/userfile.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed at the end.
struct Folder {
  fs::path path = fs::temp_directory_path() / ("bench-userfiles-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
};

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

const std::string kUsual =
    "; my clock\n[UmbrixWin]\nX=100\nY=100\nW=648\nH=353\nShowTime=1\n\n[Extras]\nMoon=1\n";

void BM_ReadUsualProfile(benchmark::State& state) {
  const Folder dir;
  const std::string path = (dir.path / "UmbrixWin.ini").string();
  write(path, kUsual);
  for (auto _ : state) {
    const userfiles::IniText ini(userfiles::readTextFile(path).bytes);
    benchmark::DoNotOptimize(ini.getInt("UmbrixWin", "ShowTime", 0));
  }
}

void BM_Refuse50MBProfile(benchmark::State& state) {
  const Folder dir;
  const std::string path = (dir.path / "UmbrixWin.ini").string();
  std::string big = kUsual;
  while (big.size() < 50'000'000) big += "; " + std::string(97, 'x') + "\n";
  write(path, big);
  for (auto _ : state) benchmark::DoNotOptimize(userfiles::readTextFile(path).problem);
}

void BM_SaveFiveKeys(benchmark::State& state) {
  const Folder dir;
  const std::string path = (dir.path / "UmbrixWin.ini").string();
  write(path, kUsual);
  const userfiles::IniEntry five[] = {{"UmbrixWin", "X", "120"},
                                      {"UmbrixWin", "Y", "80"},
                                      {"UmbrixWin", "W", "648"},
                                      {"UmbrixWin", "H", "353"},
                                      {"UmbrixWin", "ShowTime", "1"}};
  for (auto _ : state) {
    if (!userfiles::editIniFile(path, five).ok) state.SkipWithError("the Save failed");
  }
}

BENCHMARK(BM_ReadUsualProfile);
BENCHMARK(BM_Refuse50MBProfile);
BENCHMARK(BM_SaveFiveKeys)->Unit(benchmark::kMillisecond);

}  // namespace
