// The decode run: one input file, read line by line, every member written to its own output file,
// progress and statistics reported through the view.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "clock.h"
#include "decode_view.h"
#include "file_system.h"

namespace quenbrix {

// Progress updates per input file.
inline constexpr int ProgressSteps = 50;

// Bytes between progress updates for an input whose size is not known.
inline constexpr std::int64_t kUnknownSizeProgressStep = 65536;

// The marker a directory setting holds to mean "the input file's own directory".
inline constexpr std::string_view kDefaultDirMarker = "Default";

// The outside world of a run.
struct DecodeEnv {
    DecodeView& view;
    Clock& clock;
    FileSystem& files;
};

// Decodes every member of `fileName` into the destination directory: the input's own directory when
// `deCodeToDir` is exactly "Default", else `deCodeToDir`, used as a plain prefix (so it normally ends in
// "/"). Every failure is reported through the view and absorbed; the status list always ends with the
// statistics block. An existing output file is replaced only under a name the user confirms; when the
// user refuses, the member is skipped and the file kept.
void UUDecode(const std::string& fileName, const std::string& deCodeToDir, const DecodeEnv& env);

// A duration as "HH:MM:SS" (each field at least two digits; hours are not wrapped at a day).
std::string FormatHMS(std::int64_t nanos);

// Appends one status line per non-zero component of the duration (hours, minutes, seconds,
// milliseconds), each a 14-character label and the value. A zero duration appends nothing.
void Status_Time(DecodeView& view, std::int64_t nanos);

// A time of day in the locale's long time format (LC_TIME).
std::string FormatLongTime(const std::tm& time);

// The gauge's text value: position as a whole percentage of maximum, rounded down; 0 for a maximum of 0.
int GaugePercent(std::int64_t position, std::int64_t maximum);

// Shows position `position` of the gauge's maximum, with the elapsed time and the remaining time that
// the rate so far predicts. Does nothing for a position beyond the maximum.
void UpdateProgress(DecodeView& view, std::int64_t position, std::int64_t elapsedNanos);

// For an input whose size is not known: shows the bytes read so far and the elapsed time.
void UpdateBytesRead(DecodeView& view, std::int64_t bytes, std::int64_t elapsedNanos);

}  // namespace quenbrix
