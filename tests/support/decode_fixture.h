// One decode run as the engine's tests set it up: a temporary directory for the input and the outputs,
// a view that records every call, a fake clock and the real file system with failures on demand.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "fake_clock.h"
#include "faulty_file_system.h"
#include "recording_view.h"
#include "run/uu_decode.h"
#include "temp_dir.h"

namespace quenbrix::test {

struct DecodeFixture {
    TempDir dir;
    RecordingView view;
    FakeClock clock;
    FaultyFileSystem files;
    DecodeOptions options;
    // What the last run met.
    DecodeResult result;

    // Writes `input` as dir/in.uue and decodes it (beside itself without an output directory).
    void Decode(const std::string& input, const std::optional<std::string>& outputDir = std::nullopt);
    // Decodes `fileName` with the fixture's view, clock, file system and options.
    void Run(const std::string& fileName, const std::optional<std::string>& outputDir = std::nullopt);
    // Every file of `path` (the fixture's directory when empty) but the input, with its contents.
    std::map<std::string, std::string> Outputs(const std::string& path = {}) const;
};

}  // namespace quenbrix::test
