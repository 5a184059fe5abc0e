// The settings in a huge file: the window reads them before it shows itself and writes them when it
// closes, so a settings file that has grown (or been planted) to tens of megabytes must still take well
// under a second each way. The file is 50 MiB of empty lines with the program's keys at its end, the
// worst place for them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "settings_store.h"

namespace quenbrix {
namespace {

const StoredSettings kStored = {{100, 200}, {"/home/ann/", "Default"}, {false, ExistingFileChoice::AskFirst}};

// Writes the file of `megabytes` MiB into a new temporary file; its path, or "" when it cannot.
std::string HugeSettingsFile(std::int64_t megabytes) {
    char path[] = "/tmp/quenbrix-bench-XXXXXX";
    const int fd = mkstemp(path);
    std::string file(static_cast<std::size_t>(megabytes) << 20, '\n');
    file += "[Position]\nTop=100\nLeft=200\n[Config]\nStartDir=/home/ann/\nDeCodeToDir=Default\n";
    const bool written = fd >= 0 && write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    if (fd >= 0) {
        close(fd);
    }
    return written ? path : "";
}

void BM_LoadHugeSettingsFile(benchmark::State& state) {
    const std::string path = HugeSettingsFile(state.range(0));
    if (path.empty()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    const SettingsStore store(path, DefaultIniFileSystem());
    for (auto _ : state) {
        const StoredSettings settings = store.Load();
        if (settings.Position.Top != kStored.Position.Top ||
            settings.Directories.StartDir != kStored.Directories.StartDir) {
            state.SkipWithError("the keys at the end of the file were not found");
            break;
        }
        benchmark::DoNotOptimize(settings);
    }
    unlink(path.c_str());
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_LoadHugeSettingsFile)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

// The save, flushed to the disk as every save is.
void BM_SaveHugeSettingsFile(benchmark::State& state) {
    const std::string path = HugeSettingsFile(state.range(0));
    if (path.empty()) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    const SettingsStore store(path, DefaultIniFileSystem());
    for (auto _ : state) {
        store.Save(kStored);
    }
    unlink(path.c_str());
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_SaveHugeSettingsFile)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quenbrix
