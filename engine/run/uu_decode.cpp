#include "run/uu_decode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "formats/base64/base64_line_rules.h"
#include "formats/uu/uu_line_rules.h"
#include "io/file_buffer.h"
#include "io/path_parts.h"

namespace quenbrix {

namespace {

constexpr std::int64_t kNanosPerMilli = 1'000'000;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::string_view kNotDeleted = "Error: Output File already exists and could not be deleted.";

inline bool StartsWith(std::string_view line, std::string_view prefix) {
    return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

// FormatHMS's text in a buffer of its own. Every progress step formats two of these, which in a batch
// of small files is a good part of the work per file: by hand, without snprintf or a string.
class HmsText {
public:
    explicit HmsText(std::int64_t nanos) {
        const std::int64_t seconds = std::max<std::int64_t>(0, nanos) / kNanosPerSecond;
        std::int64_t hours = seconds / 3600;
        // Minutes and seconds in 32 bits, which divide faster.
        const auto rest = static_cast<std::uint32_t>(seconds - hours * 3600);
        char* p = m_text + sizeof m_text;
        p = TwoDigits(p, rest % 60);
        *--p = ':';
        p = TwoDigits(p, rest / 60);
        *--p = ':';
        if (hours < 100) {
            p = TwoDigits(p, static_cast<std::uint32_t>(hours));
        } else {
            for (; hours > 0; hours /= 10) {
                *--p = static_cast<char>('0' + hours % 10);
            }
        }
        m_start = p;
    }
    std::string_view view() const {
        return {m_start, static_cast<std::size_t>(m_text + sizeof m_text - m_start)};
    }

private:
    // Writes `value` (below 100) as two digits ending at `end`; returns where they start.
    static char* TwoDigits(char* end, std::uint32_t value) {
        static constexpr char kDigits[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        end -= 2;
        std::memcpy(end, kDigits + 2 * value, 2);
        return end;
    }

    char m_text[24];  // hours of a 63-bit count of nanoseconds take 7 digits
    const char* m_start;
};

// One call of UUDecode: the two buffers and everything the run counts.
class DecodeRun {
public:
    DecodeRun(const std::string& fileName, const std::string& deCodeToDir, const DecodeEnv& env,
              const DecodeOptions& options)
        : m_fileName(fileName),
          m_destination(deCodeToDir == kDefaultDirMarker ? DirectoryPart(fileName) : deCodeToDir),
          m_env(env),
          m_options(options),
          m_input(env.view, env.files),
          m_output(env.view, env.files) {
        m_output.SetMode(FileAccess::Write, FileContent::Raw);
        // Each member's blocks go out while the next one is decoded.
        m_output.WriteBehind = true;
    }

    DecodeResult Run() {
        m_start = Now();
        m_env.view.AppendStatusLine("Start Time: " + FormatLongTime(m_env.clock.LocalTimeOfDay()));
        if (Open() && ReadAllLines()) {
            ShowProgress(m_sizeKnown ? m_inputSize : m_input.BufFilePos + m_input.BufPos);
        }
        Finish();
        return std::move(m_result);
    }

private:
    // Four readings a data line: the machine's clock is called directly (and inlined across files),
    // any other through the interface.
    std::int64_t Now() {
        return m_systemClock != nullptr ? m_systemClock->MonotonicNanos() : m_env.clock.MonotonicNanos();
    }
    // A clock difference; a clock that steps back must not make a duration negative.
    std::int64_t Since(std::int64_t then) { return std::max<std::int64_t>(0, Now() - then); }
    // Adds the time since `then` to `total` and returns the reading it took.
    std::int64_t Lap(std::int64_t then, std::int64_t& total) {
        const std::int64_t now = Now();
        total += std::max<std::int64_t>(0, now - then);
        return now;
    }

    // The display at `position`, one more than the input bytes consumed (the full size at the end).
    void ShowProgress(std::int64_t position) {
        if (m_sizeKnown) {
            UpdateProgress(m_env.view, position, Now() - m_start);
        } else {
            UpdateBytesRead(m_env.view, position - 1, Now() - m_start);
        }
    }

    bool Open() {
        if (m_env.files.Lookup(m_fileName, true) != EntryKind::Other) {
            m_env.view.ShowMessage(FileNotFoundMessage(m_fileName));
            return false;
        }
        m_input.OpenFile(m_fileName);
        if (!m_input.IsOpen) {
            return false;
        }
        m_result.inputRead = true;
        m_inputSize = m_input.FileSize();
        m_sizeKnown = !m_input.IsStream || m_inputSize >= 0;
        if (m_sizeKnown) {
            m_inputSize = std::max<std::int64_t>(0, m_inputSize);
            m_env.view.SetGaugeMaximum(m_inputSize);
            m_env.view.SetGaugePosition(0);
            m_step = m_inputSize / ProgressSteps;
        } else {
            m_env.view.SetBytesRead(0);
            m_step = kUnknownSizeProgressStep;
        }
        m_threshold = m_step;
        return true;
    }

    // Returns false when the run must stop before the end of the input.
    bool ReadAllLines() {
        // A reading taken right after a WriteData also starts the next ReadLine: only the loop test lies
        // between them. Likewise the end of a DecodeLine is the start of its WriteData. Every call is
        // still timed from just before to just after it, with fewer clock readings per line.
        bool haveReading = false;
        std::int64_t reading = 0;
        while (!m_input.EndOfFile) {
            std::int64_t t = haveReading ? reading : Now();
            std::string_view line = m_input.ReadLine();
            m_readTime += Since(t);
            haveReading = false;

            const std::int64_t position = m_input.BufFilePos + m_input.BufPos;
            if (position > m_threshold) {
                ShowProgress(position);
                m_threshold += m_step;
                m_env.view.ProcessMessages();
            }

            if (m_inBase64) {
                if (!Base64Line(line, reading, haveReading)) {
                    return false;
                }
                m_memberJustOpened = false;
                continue;
            }

            // Every marker starts with a lower-case letter and no data line holds one, so a data line
            // is let through at its first character.
            const char first = line.empty() ? '\0' : line.front();
            if (first >= 'a' && first <= 'z') {
                if (StartsWith(line, "section ")) {
                    // a split-part header: neither marker nor data
                } else if (StartsWith(line, "begin ")) {
                    if (!StartMember(line, false)) {
                        return false;
                    }
                } else if (StartsWith(line, kBase64Begin)) {
                    if (!StartMember(line, true)) {
                        return false;
                    }
                } else if (line == "end") {
                    EndMember();
                }
            }

            // Markers act even inside a skipped block; only their use as data is suppressed.
            if (first == 'E' && StartsWith(line, "END")) {
                m_skipping = true;
            }
            if (first == 'B' && StartsWith(line, "BEGIN")) {
                m_skipping = false;
            }
            if (m_skipping) {
                line = {};
            }

            const DataLine data = ParseDataLine(line);
            if (data.count > 0 && m_output.IsOpen && !m_memberJustOpened) {
                reading = DecodeAndWrite([&data] { return DecodeLine(data.payload, data.count); });
                haveReading = true;
            }
            m_memberJustOpened = false;
        }
        return true;
    }

    // A line inside a base64 member: another member's first line, the closing "====", or data. The
    // END/BEGIN skipping and the lower-case rule are the UU format's and do not apply here. A clock
    // reading taken last goes to `reading` (`haveReading` then true). Returns false when the run must
    // stop.
    bool Base64Line(std::string_view line, std::int64_t& reading, bool& haveReading) {
        if (!line.empty() && line.front() == 'b') {
            if (StartsWith(line, "begin ")) {
                return StartMember(line, false);
            }
            if (StartsWith(line, kBase64Begin)) {
                return StartMember(line, true);
            }
        }
        if (IsBase64End(line)) {
            EndMember();
        } else if (m_output.IsOpen && !m_memberJustOpened) {
            reading = DecodeAndWrite([line] { return DecodeBase64Line(line); });
            haveReading = true;
        }
        return true;
    }

    // Decodes a line with `decode` and writes the bytes it gives, timing each on its own. Returns the
    // clock reading taken at the end.
    template <typename Decode>
    std::int64_t DecodeAndWrite(const Decode& decode) {
        std::int64_t t = Now();
        const DecodedLine bytes = decode();
        t = Lap(t, m_decodeTime);
        if (bytes.size == 0) {
            return t;
        }
        m_output.WriteData(bytes.view());
        return Lap(t, m_writeTime);
    }

    void EndMember() {
        if (m_inMember) {
            ++m_result.membersEnded;
            m_inMember = false;
        }
        m_inBase64 = false;
        m_output.CloseFile();
    }

    // Closes a member that has no `end` line, noting it when it was written.
    void CloseUnended() {
        if (m_output.IsOpen) {
            m_result.unended.push_back(m_memberName);
        }
        m_output.CloseFile();
    }

    // What to do about a member whose output name is taken.
    enum class Taken { Create, Skip, StopRun };

    // A `begin` line (or `begin-base64`, then `base64`). Returns false when an existing output file
    // could not be replaced: the run then stops.
    bool StartMember(std::string_view line, bool base64) {
        CloseUnended();  // a member without an `end` line ends here
        m_inBase64 = base64;
        ++m_result.membersBegun;
        m_inMember = true;
        const std::string name = m_options.longNames ? LongMemberFileName(line) : MemberFileName(line);
        std::string path = m_destination + name;
        m_skipping = false;
        // The create tells whether the name is taken (it never opens what stands there), so no lookup
        // comes first: in a large directory that lookup costs about as much as the create itself.
        bool taken = false;
        int renames = 0;
        for (;;) {
            if (taken) {
                const Taken decision = Resolve(name, renames, path);
                if (decision == Taken::StopRun) {
                    return false;
                }
                if (decision == Taken::Skip) {
                    // Keep the entry and pass over this member's data.
                    ++m_result.membersSkipped;
                    m_env.view.SetStatusText("Skipping: " + FileNamePart(path));
                    return true;
                }
            }
            m_output.OpenFile(path);
            if (!m_output.NameTaken) {
                break;
            }
            // Something stands at the name (perhaps only since a check, another program writing
            // there): an existing entry like any other.
            taken = true;
        }
        m_memberJustOpened = true;
        m_memberName = FileNamePart(path);
        m_env.view.SetStatusText("Decoding: " + m_memberName);
        return true;
    }

    // Decides about the entry at `path` as the options say; may change `path` to the name to create.
    Taken Resolve(const std::string& name, int& renames, std::string& path) {
        switch (m_options.existing) {
            case ExistingOutput::Rename:
                return FreeName(name, renames, path);
            case ExistingOutput::Replace:
                return RemoveEntry(path);
            case ExistingOutput::Skip:
                m_env.view.ShowMessage(KeptEntryMessage(path));
                return Taken::Skip;
            case ExistingOutput::Ask:
                break;
        }
        return AskForName(path);
    }

    // The user's answer decides; a confirmed name is cleared for the create.
    Taken AskForName(std::string& path) {
        const std::string filter = " | *" + ExtensionPart(path) + "|All Files | *.*";
        std::optional<std::string> chosen = m_env.view.AskSaveName(filter, path);
        if (!chosen || chosen->empty()) {
            return Taken::Skip;
        }
        path = std::move(*chosen);
        if (m_env.files.Lookup(path, false) != EntryKind::None) {
            m_env.files.Remove(path);
            if (m_env.files.Lookup(path, false) != EntryKind::None) {
                m_env.view.ShowMessage(kNotDeleted);
                return Taken::StopRun;
            }
        }
        return Taken::Create;
    }

    // The next numbered name after the `renames` tried so far that nothing stands at.
    Taken FreeName(const std::string& name, int& renames, std::string& path) {
        do {
            path = m_destination + NumberedName(name, ++renames, m_options.longNames);
        } while (m_env.files.Lookup(path, false) != EntryKind::None);
        return Taken::Create;
    }

    // Removes the entry itself (a link, never its target). What cannot be removed, a directory among
    // them, is kept and the member skipped, while the run goes on.
    Taken RemoveEntry(const std::string& path) {
        if (!m_env.files.Remove(path)) {
            m_env.view.ShowMessage(kNotDeleted);
            return Taken::Skip;
        }
        return Taken::Create;
    }

    void Finish() {
        DecodeView& view = m_env.view;
        view.AppendStatusLine("Finish Time: " + FormatLongTime(m_env.clock.LocalTimeOfDay()));
        view.AppendStatusLine("Application Elapsed: ");
        Status_Time(view, Since(m_start));
        view.AppendStatusLine("  Read Time Elapsed: ");
        Status_Time(view, m_readTime);
        view.AppendStatusLine(" Write Time Elapsed: ");
        Status_Time(view, m_writeTime);
        view.AppendStatusLine("Decode Time Elapsed: ");
        Status_Time(view, m_decodeTime);
        CloseUnended();
        m_input.CloseFile();
        view.RestoreIfMinimised();
    }

    const std::string& m_fileName;
    const std::string m_destination;
    const DecodeEnv& m_env;
    SystemClock* const m_systemClock = dynamic_cast<SystemClock*>(&m_env.clock);
    const DecodeOptions& m_options;
    TFileBuffer m_input;
    TFileBuffer m_output;

    std::int64_t m_start = 0;
    std::int64_t m_readTime = 0;
    std::int64_t m_writeTime = 0;
    std::int64_t m_decodeTime = 0;
    std::int64_t m_inputSize = 0;
    // False for a stream without a size: the display then counts bytes read.
    bool m_sizeKnown = true;
    std::int64_t m_step = 0;
    std::int64_t m_threshold = 0;
    bool m_skipping = false;
    bool m_memberJustOpened = false;
    // The member begun last was a base64 one and has not ended: its lines follow the base64 rules.
    bool m_inBase64 = false;
    // A `begin` line was met and no `end` line since.
    bool m_inMember = false;
    // File name of the member being written.
    std::string m_memberName;
    DecodeResult m_result;
};

}  // namespace

DecodeResult UUDecode(const std::string& fileName, const std::string& deCodeToDir, const DecodeEnv& env,
                      const DecodeOptions& options) {
    DecodeRun run(fileName, deCodeToDir, env, options);
    return run.Run();
}

std::string FormatHMS(std::int64_t nanos) {
    return std::string(HmsText(nanos).view());
}

void Status_Time(DecodeView& view, std::int64_t nanos) {
    const std::int64_t millis = std::max<std::int64_t>(0, nanos) / kNanosPerMilli;
    const std::int64_t parts[] = {millis / 3'600'000, millis / 60'000 % 60, millis / 1000 % 60,
                                  millis % 1000};
    static constexpr std::string_view kLabels[] = {" Hours        ", " Minutes      ", " Seconds      ",
                                                   " MilliSeconds "};
    for (std::size_t i = 0; i < 4; ++i) {
        if (parts[i] != 0) {
            view.AppendStatusLine(std::string(kLabels[i]) + std::to_string(parts[i]));
        }
    }
}

std::string FormatLongTime(const std::tm& time) {
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, "%X", &time);
    if (length == 0) {
        length = std::strftime(text, sizeof text, "%H:%M:%S", &time);
    }
    return std::string(text, length);
}

int GaugePercent(std::int64_t position, std::int64_t maximum) {
    if (maximum <= 0 || position <= 0) {
        return 0;
    }
    position = std::min(position, maximum);
    // 128 bits: position * 100 must not overflow, and dividing first would round the wrong way.
    __extension__ using Wide = unsigned __int128;
    return static_cast<int>(static_cast<Wide>(position) * 100 / static_cast<Wide>(maximum));
}

void UpdateProgress(DecodeView& view, std::int64_t position, std::int64_t elapsedNanos) {
    const std::int64_t maximum = view.GaugeMaximum();
    if (position > maximum) {
        return;
    }
    view.SetElapsedText(HmsText(elapsedNanos).view());
    // Nothing read yet (an empty input) predicts nothing left to wait for.
    const double estimate = position > 0 ? static_cast<double>(elapsedNanos) / static_cast<double>(position) *
                                               static_cast<double>(maximum - position)
                                         : 0.0;
    // Clamped so that an absurd early estimate cannot overflow the conversion.
    view.SetRemainingText(HmsText(static_cast<std::int64_t>(std::min(estimate, 1e18))).view());
    view.SetGaugePosition(position);
}

void UpdateBytesRead(DecodeView& view, std::int64_t bytes, std::int64_t elapsedNanos) {
    view.SetElapsedText(HmsText(elapsedNanos).view());
    view.SetBytesRead(bytes);
}

}  // namespace quenbrix
