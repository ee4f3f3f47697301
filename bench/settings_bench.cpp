// SPDX-License-Identifier: GPL-3.0-or-later
// Loading and writing Setting.ini: a normal file, and 15 MB of blank lines (under the size
// cap), which must still load in well under a second and within a few times its size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/settings_store.h"

namespace {

namespace fs = std::filesystem;

class Folder {
 public:
  Folder() {
    std::string pattern = (fs::temp_directory_path() / "quarnel-bench-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// arg 0: the first-start file; otherwise that many megabytes of blank lines, then the file.
fs::path MakeFile(const Folder& folder, std::int64_t megabytes) {
  const fs::path path = folder.path() / "Setting.ini";
  quarnel::IniFile ini;
  quarnel::LoadSettings(ini, path);
  if (megabytes > 0) {
    std::ifstream in(path, std::ios::binary);
    const std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << std::string(static_cast<std::size_t>(megabytes) * 1000 * 1000, '\n') << keys;
  }
  return path;
}

void BM_LoadSettings(benchmark::State& state) {
  Folder folder;
  const fs::path path = MakeFile(folder, state.range(0));
  for (auto _ : state) {
    quarnel::IniFile ini;
    benchmark::DoNotOptimize(quarnel::LoadSettings(ini, path));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(fs::file_size(path)));
}
BENCHMARK(BM_LoadSettings)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond);

// One click in the window: one key written.
void BM_WriteSettingByte(benchmark::State& state) {
  Folder folder;
  const fs::path path = MakeFile(folder, state.range(0));
  quarnel::IniFile ini;
  ini.SetPath(path);
  std::uint8_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        quarnel::WriteSettingByte(ini, quarnel::kKeyTftTurn, value, quarnel::kDefaultSettings));
    value = static_cast<std::uint8_t>((value + 1) % 4);
  }
}
BENCHMARK(BM_WriteSettingByte)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
