#include "run/uu_decode.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "formats/base64/base64_member_reader.h"
#include "formats/member_reader.h"
#include "formats/mime/mail_reader.h"
#include "formats/uu/uu_line_rules.h"
#include "formats/uu/uu_member_reader.h"
#include "formats/yenc/yenc_member_reader.h"
#include "io/file_buffer.h"
#include "io/file_message.h"
#include "io/path_parts.h"
#include "io/pulled_stream.h"

namespace quenbrix {

namespace {

constexpr std::int64_t kNanosPerMilli = 1'000'000;
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
constexpr std::string_view kNotDeleted = "Error: Output File already exists and could not be deleted.";
constexpr std::string_view kIncompleteNotDeleted =
    "Error: Output File is incomplete and could not be deleted.";

// The position a reader of a mail's text is given, since its progress steps are the mail reader's;
// and every reader's for a view that wants no steps.
constexpr std::int64_t kNoProgressStop = INT64_MAX;

// Whether two times of day are the same in every field a time format may show.
bool SameTime(const std::tm& a, const std::tm& b) {
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour && a.tm_mday == b.tm_mday &&
           a.tm_mon == b.tm_mon && a.tm_year == b.tm_year && a.tm_wday == b.tm_wday &&
           a.tm_yday == b.tm_yday && a.tm_isdst == b.tm_isdst && a.tm_gmtoff == b.tm_gmtoff &&
           a.tm_zone == b.tm_zone;
}

// What the run knows of a member file being written.
struct MemberOutput {
    MemberOutput(DecodeView& view, FileSystem& files, Clock& clock, bool alongsideOthers)
        : file(view, files, clock) {
        file.SetMode(FileAccess::Write, FileContent::Raw);
        // Each member's blocks go out while the next one is decoded; in small blocks none does, as
        // other runs keep the processor busy meanwhile.
        file.WriteBehind = true;
        file.SmallBlocks = alongsideOthers;
    }
    TFileBuffer file;
    // As it was created.
    std::string path;
    // What may have a notice about its data when it is closed; null for a mail's part.
    const MemberReader* reader = nullptr;
};

// One call of UUDecode: the buffers and everything the run counts.
class DecodeRun final : private MailParts, private StreamSource {
public:
    DecodeRun(const std::string& fileName, const std::optional<std::string>& outputDir, const DecodeEnv& env,
              const DecodeOptions& options)
        : m_fileName(fileName),
          m_destination(outputDir ? *outputDir : DirectoryPart(fileName)),
          m_env(env),
          m_options(options),
          m_batch(env.batch != nullptr ? *env.batch : m_ownBatch),
          m_input(env.view, env.files, env.clock),
          m_found(env.view, env.files, env.clock, options.alongsideOthers),
          m_part(env.view, env.files, env.clock, options.alongsideOthers),
          m_textStream(*this),
          m_text(env.view, m_textStream) {
        m_batch.AddInput(fileName);
    }

    DecodeResult Run() {
        m_start = Now();
        m_startTime = m_env.clock.LocalTimeOfDay();
        m_startText = FormatLongTime(m_startTime);
        m_env.view.AppendStatusLine("Start Time: " + m_startText);
        if (Open()) {
            if (const InputKind kind = Classify(); kind == InputKind::Plain) {
                ReadMembers(m_input, true);
            } else {
                ReadMail(kind);
            }
            if (m_result.stopped) {
                DiscardOutput(m_found);
                DiscardOutput(m_part);
            } else {
                const std::int64_t now = Now();
                ShowProgress(m_sizeKnown ? m_inputSize : m_input.BufFilePos + m_input.BufPos, now);
                m_viewTime += Since(now);
            }
        }
        Finish();
        return std::move(m_result);
    }

private:
    std::int64_t Now() { return m_env.clock.MonotonicNanos(); }
    // A clock difference; a clock that steps back must not make a duration negative.
    std::int64_t Since(std::int64_t then) { return std::max<std::int64_t>(0, Now() - then); }

    // The display at `position`, one more than the input bytes consumed (the full size at the end).
    void ShowProgress(std::int64_t position, std::int64_t now) {
        if (m_sizeKnown) {
            UpdateProgress(m_env.view, position, now - m_start);
        } else {
            UpdateBytesRead(m_env.view, position - 1, now - m_start);
        }
    }

    // The view's own time (drawing, the user's input handled, a question or message waiting for its
    // answer) is kept out of the decode time. These are all of the run's calls that may take long,
    // apart from those the buffers make inside their timed operations.
    void ShowMessage(std::string_view text) {
        const std::int64_t then = Now();
        m_env.view.ShowMessage(text);
        m_viewTime += Since(then);
    }
    ExistingFileAnswer AskExistingFile(std::string_view filter, std::string_view path,
                                       std::string_view renamed) {
        const std::int64_t then = Now();
        ExistingFileAnswer answer = m_env.view.AskExistingFile(filter, path, renamed);
        m_viewTime += Since(then);
        return answer;
    }

    bool Open() {
        if (m_env.files.Lookup(m_fileName, true) != EntryKind::Other) {
            ShowMessage(FileNotFoundMessage(m_fileName));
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
        // A step the view would neither show nor answer costs two clock readings and cuts the member
        // readers' runs of whole lines short; for a file of a few KiB that is most of its decoding.
        m_threshold = m_env.view.WantsProgressSteps() ? m_step : kNoProgressStop;
        return true;
    }

    // Whether the input is mail, from its first block: a message whose header has MIME fields, or a
    // mailbox with such a message in that block, is read through its MIME structure, anything else as
    // plain text, exactly as before mail was read at all. Text whose lines end in a CR alone is never mail:
    // the MIME rules see no lines in it.
    InputKind Classify() {
        if (m_sizeKnown && m_inputSize == 0) {
            return InputKind::Plain;
        }
        const std::string_view start = m_input.Peek();
        const InputKind kind = ClassifyInput(start);
        const std::size_t lineEnd = start.find_first_of("\r\n");
        if (kind != InputKind::Plain && lineEnd != std::string_view::npos && start[lineEnd] == '\r' &&
            (lineEnd + 1 == start.size() || start[lineEnd + 1] != '\n')) {
            return InputKind::Plain;
        }
        return kind;
    }

    // The member readers read the lines of `lines` (the input, or a stretch of a mail's text) to their
    // end; `steps` says whether the progress steps are theirs. The run reads no clock per line: the
    // buffers time their block reads and writes, and only a progress step, some fifty an input, takes
    // a reading.
    void ReadMembers(TFileBuffer& lines, bool steps) {
        for (;;) {
            MemberReader& reader = ReaderOf(m_member);
            // Between members (and between the parts of a file kept open) no line is data.
            TFileBuffer* output =
                m_member != MemberKind::None && m_found.file.IsOpen ? &m_found.file : nullptr;
            switch (reader.Read(lines, output, steps ? m_threshold : kNoProgressStop)) {
                case ReadStop::Progress:
                    if (!ProgressStep()) {
                        return;
                    }
                    break;
                case ReadStop::MemberEnd:
                    EndMember();
                    break;
                case ReadStop::NewMember:
                    StartMember(reader.BeginLine(), reader.BeginKind(), lines);
                    break;
                case ReadStop::InputEnd:
                    return;
            }
        }
    }

    // A mail message or mailbox: the mail reader writes its parts (MailParts), and each stretch of its
    // text is read by the member readers as a plain input is, through m_text (StreamSource).
    void ReadMail(InputKind kind) {
        MailReader mail(kind, *this);
        m_mail = &mail;
        for (bool more = true; more && !m_result.stopped;) {
            switch (mail.Read(m_input, m_threshold)) {
                case MailStop::Progress:
                    ProgressStep();
                    break;
                case MailStop::Text:
                    // Each stretch is a stream of its own: the last one's end must not end this one.
                    m_text.ResetBuffer();
                    m_text.OpenFile(m_fileName);
                    ReadMembers(m_text, false);
                    m_text.CloseFile();
                    break;
                case MailStop::End:
                    more = false;
                    break;
            }
        }
        m_mail = nullptr;
    }

    // The text that m_text reads: the mail reader's, with the progress steps it asks for.
    std::size_t Pull(char* buffer, std::size_t count) override {
        if (count < MailReader::kMinTextRoom) {
            // Never asked by TFileBuffer, which reads at least a block at a time; but the mail reader
            // needs its room, so a smaller read takes from a buffer of its own.
            if (m_spillAt == m_spill.size()) {
                m_spill.resize(MailReader::kMinTextRoom);
                m_spill.resize(Pull(m_spill.data(), m_spill.size()));
                m_spillAt = 0;
            }
            const std::size_t take = std::min(count, m_spill.size() - m_spillAt);
            std::memcpy(buffer, m_spill.data() + m_spillAt, take);
            m_spillAt += take;
            return take;
        }
        while (!m_result.stopped) {
            const std::size_t bytes = m_mail->ReadText(m_input, buffer, count, m_threshold);
            if (bytes > 0 || m_mail->TextOver()) {
                return bytes;
            }
            ProgressStep();
        }
        return 0;
    }

    // MailParts: a part written as a file is a member like any other.
    TFileBuffer* BeginPart(const MimePart& part) override {
        ++m_result.membersBegun;
        const std::string name =
            part.fileName.empty() ? AttachmentName(part.mediaType, m_batch.NextPartNumber()) : part.fileName;
        return OpenMember(m_part, FileNameFor(name, m_options.longNames), nullptr) ? &m_part.file : nullptr;
    }
    void EndPart(const MimePart& /*part*/, bool complete) override {
        if (complete) {
            ++m_result.membersEnded;
        }
        CloseOutput(m_part, complete);
    }
    void NestedTooDeeply() override {
        m_notices.push_back("Parts of " + m_fileName + " nested more than " +
                            std::to_string(MimeParser::kMaxDepth) + " deep were read as text.");
    }

    // Shows the progress at the input's position, gives the view its turn, and asks whether to go on.
    bool ProgressStep() {
        const std::int64_t now = Now();
        ShowProgress(m_input.BufFilePos + m_input.BufPos, now);
        m_threshold += m_step;
        m_env.view.ProcessMessages();
        m_result.stopped = m_env.view.StopRequested();
        m_viewTime += Since(now);
        return !m_result.stopped;
    }

    // The rules of a member's kind; the lines between members are read by the UU rules.
    MemberReader& ReaderOf(MemberKind kind) {
        switch (kind) {
            case MemberKind::Base64:
                return m_base64;
            case MemberKind::Yenc:
                return m_yenc;
            case MemberKind::Uu:
            case MemberKind::None:
                break;
        }
        return m_uu;
    }

    // The member's own end line. A file whose later parts may still come is kept open for them.
    void EndMember() {
        if (m_member == MemberKind::None) {
            return;  // an end line between members
        }
        if (ReaderOf(m_member).AwaitsParts()) {
            m_awaiting = m_member;
        } else {
            ++m_result.membersEnded;
            CloseOutput(m_found, true);
        }
        m_member = MemberKind::None;
    }

    // The member being read ends without its end line (`cut`), or the file kept for its later parts is
    // done with: either way it is closed.
    void EndFoundMember() {
        if (m_member != MemberKind::None) {
            ReaderOf(m_member).End(m_found.file.IsOpen ? &m_found.file : nullptr);
            CloseOutput(m_found, false);
        } else if (m_awaiting != MemberKind::None) {
            ++m_result.membersEnded;
            CloseOutput(m_found, true);
        }
        m_member = MemberKind::None;
        m_awaiting = MemberKind::None;
    }

    // Closes a member file, noting it when it had no end line, and tells the view of a file written
    // whole. A file that lacks bytes because a block write failed is removed: under its real name it
    // would pass for a finished one, and a later run would keep it.
    void CloseOutput(MemberOutput& output, bool ended) {
        if (!output.file.IsOpen) {
            return;
        }
        output.file.CloseFile();
        if (output.file.HadWriteFailure()) {
            RemoveIncomplete(output);
            return;
        }
        const std::string name = FileNamePart(output.path);
        if (!ended) {
            m_result.unended.push_back(name);
            m_notices.push_back("Member " + name + " has no end line; it may be incomplete.");
        }
        if (output.reader != nullptr) {
            if (std::optional<std::string> damage = output.reader->Damage(name)) {
                m_notices.push_back(std::move(*damage));
            }
        }
        if (!output.file.HadFailure()) {
            m_env.view.MemberWritten(output.path, output.file.BytesWritten());
        }
    }

    // Closes and removes a member file that is not whole.
    void DiscardOutput(MemberOutput& output) {
        if (output.file.IsOpen) {
            output.file.CloseFile();
            RemoveIncomplete(output);
        }
    }

    void RemoveIncomplete(const MemberOutput& output) {
        if (m_env.files.Remove(output.path)) {
            ++m_result.membersRemoved;
            m_notices.push_back(RemovedMessage(output.path));
        } else {
            ShowMessage(FileMessage(kIncompleteNotDeleted, output.path, errno));
        }
    }

    // A line that begins a member of the kind `kind`; `lines` is read from just behind it.
    void StartMember(std::string_view line, MemberKind kind, TFileBuffer& lines) {
        if (m_awaiting != MemberKind::None && ReaderOf(m_awaiting).ContinuesWith(line, kind, lines)) {
            // The next part of the file kept open.
            m_member = m_awaiting;
            m_awaiting = MemberKind::None;
            ReaderOf(m_member).Resume(line);
            if (m_found.file.IsOpen) {
                m_env.view.SetStatusText("Decoding: " + FileNamePart(m_found.path));
            }
            return;
        }
        EndFoundMember();  // a member without its end line ends here
        m_member = kind;
        MemberReader& reader = ReaderOf(kind);
        reader.Begin(line);
        ++m_result.membersBegun;
        OpenMember(m_found, reader.FileName(line, m_options.longNames), &reader);
    }

    // Creates the file of a member named `name` as the options say about a name that is taken; false
    // when the member is skipped (its data is then passed over) or its file could not be made.
    bool OpenMember(MemberOutput& output, const std::string& name, const MemberReader* reader) {
        std::string path = m_destination + name;
        // The create tells whether the name is taken (it never opens what stands there), so no lookup
        // comes first: in a large directory that lookup costs about as much as the create itself.
        bool taken = false;
        ExistingOutput policy = m_options.existing;
        for (;;) {
            if (taken && !Resolve(name, path, policy)) {
                // Keep the entry and pass over this member's data.
                ++m_result.membersSkipped;
                m_env.view.SetStatusText("Skipping: " + FileNamePart(path));
                return false;
            }
            output.file.OpenFile(path);
            if (!output.file.NameTaken) {
                break;
            }
            // Something stands at the name (perhaps only since a check, another program writing
            // there): an existing entry like any other.
            taken = true;
        }
        output.path = std::move(path);
        output.reader = reader;
        m_env.view.SetStatusText("Decoding: " + FileNamePart(output.path));
        return output.file.IsOpen;
    }

    // Decides about the entry at `path` as the options say: true to create the member at `path`, which
    // it may have changed; false to skip the member.
    bool Resolve(const std::string& name, std::string& path, ExistingOutput& policy) {
        switch (policy) {
            case ExistingOutput::Rename:
                NextNumberedName(name, path);
                return true;
            case ExistingOutput::Replace:
                return RemoveEntry(path);
            case ExistingOutput::Skip:
                if (const std::string* input = InputAt(path)) {
                    m_env.view.ShowNotice(KeptInputMessage(path, *input));
                } else {
                    m_env.view.ShowNotice(KeptEntryMessage(path));
                }
                return false;
            case ExistingOutput::Ask:
                break;
        }
        return AskUser(name, path, policy);
    }

    // The user's answer decides; the entry at a confirmed name is removed for the create. A replace or
    // rename goes on for this member should the create find its new name taken as well.
    bool AskUser(const std::string& name, std::string& path, ExistingOutput& policy) {
        const std::string filter = " | *" + ExtensionPart(path) + "|All Files | *.*";
        int number = 0;
        std::string renamed = FreeNumberedName(name, number);
        ExistingFileAnswer answer = AskExistingFile(filter, path, renamed);
        switch (answer.action) {
            case ExistingFileAnswer::Action::Replace:
                policy = ExistingOutput::Replace;
                return RemoveEntry(path);
            case ExistingFileAnswer::Action::Rename:
                policy = ExistingOutput::Rename;
                m_batch.NextNumber(m_destination + name) = number + 1;
                path = std::move(renamed);
                return true;
            case ExistingFileAnswer::Action::SaveAs:
                if (answer.name.empty()) {
                    break;
                }
                path = std::move(answer.name);
                return m_env.files.Lookup(path, false) == EntryKind::None || RemoveEntry(path);
            case ExistingFileAnswer::Action::Skip:
                break;
        }
        m_env.view.ShowNotice(KeptEntryMessage(path));
        return false;
    }

    // The numbered name to try next for the member file name `name`. The batch remembers the number
    // for the whole call, so that a thousand members of one name are not each tried from "~1" up
    // again; the create decides whether the name is free, and a taken one leads here once more.
    void NextNumberedName(const std::string& name, std::string& path) {
        int& next = m_batch.NextNumber(m_destination + name);
        path = m_destination + NumberedName(name, next, m_options.longNames);
        ++next;
    }

    // The first numbered name for `name`, from the batch's next number on, that nothing stands at: what
    // the question offers for a rename, looked up since the user is shown it. `number` is its number.
    std::string FreeNumberedName(const std::string& name, int& number) {
        number = m_batch.NextNumber(m_destination + name);
        for (;; ++number) {
            std::string path = m_destination + NumberedName(name, number, m_options.longNames);
            if (m_env.files.Lookup(path, false) == EntryKind::None) {
                return path;
            }
        }
    }

    // Whether the entry at `path` (not followed) is the file of an output this run has open.
    bool BeingWritten(const std::string& path) {
        const MemberOutput* open[] = {&m_found, &m_part};
        std::optional<FileId> id;
        for (const MemberOutput* output : open) {
            if (!output->file.IsOpen) {
                continue;
            }
            if (!id && !(id = m_env.files.Identify(path, false))) {
                return false;
            }
            if (m_env.files.Identify(output->path, false) == id) {
                return true;
            }
        }
        return false;
    }

    // The input that the entry at `path` (not followed if it is a link) is, or nothing.
    const std::string* InputAt(const std::string& path) {
        const std::optional<FileId> id = m_env.files.Identify(path, false);
        return id ? m_batch.FindInput(m_env.files, *id) : nullptr;
    }

    // Removes the entry itself (a link, never its target). What cannot be removed, a directory among
    // them, is kept, with a message that says why; so is an input, whatever name reaches it. The
    // caller skips the member and the run goes on.
    bool RemoveEntry(const std::string& path) {
        if (const std::string* input = InputAt(path)) {
            ShowMessage(FileMessage(kNotDeleted, path, IsInputReason(*input)));
            return false;
        }
        // A mail's part and a member in its text can be open at once: replacing the other one's file
        // would unlink it while it is written, and its data would be lost without a word.
        if (BeingWritten(path)) {
            ShowMessage(FileMessage(kNotDeleted, path, kBeingWrittenReason));
            return false;
        }
        if (m_env.files.Remove(path)) {
            return true;
        }
        ShowMessage(FileMessage(kNotDeleted, path, errno));
        return false;
    }

    void Finish() {
        DecodeView& view = m_env.view;
        const std::int64_t elapsed = Since(m_start);
        const std::int64_t readTime = m_input.IoNanos();
        const std::int64_t writeTime = m_found.file.IoNanos() + m_part.file.IoNanos();
        // A member cut off by the end of the input is closed here, so that the view hears of every file
        // written before the statistics; the figures above are the run's up to its closing block.
        EndFoundMember();
        // Most runs end in the second they began: the time is shown as it was formatted then.
        const std::tm finish = m_env.clock.LocalTimeOfDay();
        view.AppendStatusLine("Finish Time: " +
                              (SameTime(finish, m_startTime) ? m_startText : FormatLongTime(finish)));
        view.AppendStatusLine("Application Elapsed: ");
        Status_Time(view, elapsed);
        view.AppendStatusLine("  Read Time Elapsed: ");
        Status_Time(view, readTime);
        view.AppendStatusLine(" Write Time Elapsed: ");
        Status_Time(view, writeTime);
        view.AppendStatusLine("Decode Time Elapsed: ");
        Status_Time(view, std::max<std::int64_t>(0, elapsed - readTime - writeTime - m_viewTime));
        m_input.CloseFile();
        if (m_result.inputRead && m_result.membersBegun == 0 && !m_result.stopped) {
            view.ShowNotice("No member found in " + m_fileName + ".");
        }
        for (const std::string& notice : m_notices) {
            view.ShowNotice(notice);
        }
        view.RestoreIfMinimised();
    }

    const std::string& m_fileName;
    const std::string m_destination;
    const DecodeEnv& m_env;
    const DecodeOptions& m_options;
    // The caller's batch, or without one the run's own.
    DecodeBatch m_ownBatch;
    DecodeBatch& m_batch;
    TFileBuffer m_input;
    // The member found in the text (a UU, XX, base64 or yEnc member), and a mail's part written as a
    // file: one of each may be open at a time, as a member may go on in the text after a part.
    MemberOutput m_found;
    MemberOutput m_part;
    // A mail's text, read by the member readers.
    PulledStream m_textStream;
    TFileBuffer m_text;
    MailReader* m_mail = nullptr;
    std::vector<char> m_spill;
    std::size_t m_spillAt = 0;

    std::int64_t m_start = 0;
    // The time of day the run began, and as the status line shows it.
    std::tm m_startTime{};
    std::string m_startText;
    // Time spent in the view's progress steps, questions and messages.
    std::int64_t m_viewTime = 0;
    std::int64_t m_inputSize = 0;
    // False for a stream without a size: the display then counts bytes read.
    bool m_sizeKnown = true;
    std::int64_t m_step = 0;
    std::int64_t m_threshold = 0;
    // The member begun last, until its end line: its kind's rules apply to the lines that follow. A
    // member skipped or not created still has its kind, so that its lines are read by its rules.
    MemberKind m_member = MemberKind::None;
    // The kind of the file kept open for its later parts (MemberReader::AwaitsParts), or None.
    MemberKind m_awaiting = MemberKind::None;
    UuMemberReader m_uu;
    Base64MemberReader m_base64;
    YencMemberReader m_yenc;
    DecodeResult m_result;
    // Given after the statistics, in the order they arose.
    std::vector<std::string> m_notices;
};

}  // namespace

DecodeResult UUDecode(const std::string& fileName, const std::optional<std::string>& outputDir,
                      const DecodeEnv& env, const DecodeOptions& options) {
    DecodeRun run(fileName, outputDir, env, options);
    return run.Run();
}

std::string FormatHMS(std::int64_t nanos) {
    const std::int64_t seconds = std::max<std::int64_t>(0, nanos) / kNanosPerSecond;
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return std::string(text, static_cast<std::size_t>(length));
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
    elapsedNanos = std::max<std::int64_t>(0, elapsedNanos);
    view.SetElapsedTime(elapsedNanos);
    // Nothing read yet (an empty input) predicts nothing left to wait for.
    const double estimate = position > 0 ? static_cast<double>(elapsedNanos) / static_cast<double>(position) *
                                               static_cast<double>(maximum - position)
                                         : 0.0;
    // Clamped so that an absurd early estimate cannot overflow the conversion.
    view.SetRemainingTime(static_cast<std::int64_t>(std::min(estimate, 1e18)));
    view.SetGaugePosition(position);
}

void UpdateBytesRead(DecodeView& view, std::int64_t bytes, std::int64_t elapsedNanos) {
    view.SetElapsedTime(std::max<std::int64_t>(0, elapsedNanos));
    view.SetBytesRead(bytes);
}

}  // namespace quenbrix
