#include "parallel_runs.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "cli_view.h"
#include "console_input.h"
#include "io/pass_through_file_system.h"
#include "postings/assembled_input.h"
#include "thread_without_signals.h"

namespace quenbrix {

namespace {

// What a run decoded ahead told its view, to be told to the user's view in the run's turn. Only what a
// console shows of a finished run is kept: its lines, messages, notices and members written; the
// progress of a run that is not the user's to watch yet is dropped.
class RecordedView final : public DecodeView {
public:
    explicit RecordedView(const std::atomic<bool>& givenUp) : m_givenUp(givenUp) {}

    void AppendStatusLine(std::string_view line) override {
        m_events.push_back({Kind::Line, std::string(line)});
    }
    void SetStatusText(std::string_view /*text*/) override {}
    void SetGaugeMaximum(std::int64_t maximum) override { m_maximum = maximum; }
    std::int64_t GaugeMaximum() const override { return m_maximum; }
    void SetGaugePosition(std::int64_t /*position*/) override {}
    void SetElapsedTime(std::int64_t /*nanos*/) override {}
    void SetRemainingTime(std::int64_t /*nanos*/) override {}
    void SetBytesRead(std::int64_t /*bytes*/) override {}
    // Never reached: a run ahead gives up before an existing name could lead to a question.
    std::optional<std::string> AskSaveName(std::string_view /*filter*/,
                                           std::string_view /*proposal*/) override {
        return std::nullopt;
    }
    void ShowMessage(std::string_view text) override {
        m_events.push_back({Kind::Message, std::string(text)});
    }
    void ShowNotice(std::string_view text) override { m_events.push_back({Kind::Notice, std::string(text)}); }
    void MemberWritten(std::string_view path, std::int64_t bytes) override {
        m_events.push_back({Kind::Written, std::string(path), bytes});
    }
    void ProcessMessages() override {}
    void RestoreIfMinimised() override {}
    // A run that gave up, or was given up by an earlier one, stops at its next progress step.
    bool StopRequested() override { return m_givenUp.load(); }

    void PlayTo(CliView& view) const {
        for (const Event& event : m_events) {
            switch (event.kind) {
                case Kind::Line:
                    view.AppendStatusLine(event.text);
                    break;
                case Kind::Message:
                    view.ShowMessage(event.text);
                    break;
                case Kind::Notice:
                    view.ShowNotice(event.text);
                    break;
                case Kind::Written:
                    view.MemberWritten(event.text, event.bytes);
                    break;
            }
        }
    }

private:
    enum class Kind { Line, Message, Notice, Written };
    struct Event {
        Kind kind;
        std::string text;
        std::int64_t bytes = 0;
    };

    const std::atomic<bool>& m_givenUp;
    std::vector<Event> m_events;
    std::int64_t m_maximum = 0;
};

using FileKey = std::pair<std::uint64_t, std::uint64_t>;

// Inputs smaller than this are decoded in their turn: handing one to a helper and playing its record
// back costs about what decoding it takes, and creates in one directory are one at a time anyway.
constexpr std::int64_t kWorthGoingAhead = std::int64_t{64} << 10;

class AheadRuns;

// A run's file system: every create, and every look at an output name, goes through the runs' claims.
class ClaimingFiles final : public PassThroughFileSystem {
public:
    ClaimingFiles(FileSystem& below, AheadRuns& runs, std::size_t run, bool ahead)
        : PassThroughFileSystem(below), m_runs(runs), m_run(run), m_ahead(ahead) {}

    int OpenForWrite(const std::string& path) override;
    EntryKind Lookup(const std::string& path, bool followLinks) override;
    // A run removes only its own files (an incomplete member), which then stop being its.
    bool Remove(const std::string& path) override;

private:
    AheadRuns& m_runs;
    std::size_t m_run;
    bool m_ahead;
};

class AheadRuns {
public:
    AheadRuns(std::vector<PlannedRun>& runs, unsigned jobs, const ParallelRunsEnv& env)
        : m_runs(runs),
          m_env(env),
          m_options(env.options),
          m_slots(runs.size()),
          m_window(16 * static_cast<std::size_t>(jobs)) {
        m_options.alongsideOthers = true;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const PlannedRun& run = runs[i];
            if (!run.decode || run.name == kStandardInputName) {
                continue;
            }
            std::int64_t size = 0;
            for (const InputPiece& piece : run.pieces) {
                size += piece.Length();
            }
            if (run.pieces.empty()) {
                size = env.inTurnFiles.RegularFileSize(run.name);
            }
            m_slots[i].canGoAhead = size >= kWorthGoingAhead;
        }
        // The calling thread is one of the `jobs`: it decodes whatever run's turn has come and no
        // helper has started.
        for (unsigned i = 1; i < jobs; ++i) {
            m_workers.push_back(WithoutSignals([this] { Work(); }));
        }
    }

    ~AheadRuns() {
        {
            const std::lock_guard lock(m_lock);
            m_closing = true;
        }
        m_workToDo.notify_all();
        for (std::thread& worker : m_workers) {
            worker.join();
        }
    }

    AheadRuns(const AheadRuns&) = delete;
    AheadRuns& operator=(const AheadRuns&) = delete;

    // Each run in its turn: its recording played, or the run decoded now.
    bool Commit() {
        bool skipped = false;
        for (std::size_t i = 0; i < m_runs.size(); ++i) {
            Slot& slot = m_slots[i];
            bool inTurn = false;
            {
                std::unique_lock lock(m_lock);
                if (slot.state == State::Waiting) {
                    slot.state = State::InTurn;
                } else {
                    m_changed.wait(lock, [&slot] { return slot.state == State::Done; });
                }
                inTurn = slot.state == State::InTurn || slot.givenUp.load();
                // A run played is one that went before: its files are there as any entry is.
                Disown(i);
            }
            PlannedRun& run = m_runs[i];
            if (!run.decode) {
                m_env.after(run);
            } else if (inTurn) {
                skipped = DecodeInTurn(i) || skipped;
            } else {
                slot.record->PlayTo(m_env.view);
                m_env.view.EndFile();
                skipped = skipped || slot.result.membersSkipped > 0;
            }
            slot.record.reset();
            for (const std::string& notice : run.notices) {
                m_env.view.ShowNotice(notice);
            }
            bool more = false;
            {
                const std::lock_guard lock(m_lock);
                m_committed = i + 1;
                more = NextAhead() != kNone;
            }
            // The window moved on: a helper waiting for it may start the next run. Woken only then, so
            // that a batch of inputs decoded in their turn does not wake every helper at every input.
            if (more) {
                m_workToDo.notify_one();
            }
        }
        return skipped;
    }

    // A create for run `run`: only at a name that nothing stands at, or that a later run took ahead of
    // this one (that run is given up first). A run ahead that finds its name taken otherwise gives up,
    // and its create fails with ECANCELED; one in its turn gets EEXIST, for the existing-file rules.
    int Create(FileSystem& below, const std::string& path, std::size_t run, bool ahead) {
        std::unique_lock lock(m_lock);
        Slot& slot = m_slots[run];
        for (;;) {
            if (ahead && slot.givenUp.load()) {
                errno = ECANCELED;
                return -1;
            }
            const int fd = below.OpenForWrite(path);
            if (fd >= 0) {
                if (ahead && !Claim(run, path)) {
                    // What cannot be told apart from another file cannot be undone safely.
                    below.Close(fd);
                    below.Remove(path);
                    slot.givenUp = true;
                    errno = ECANCELED;
                    return -1;
                }
                return fd;
            }
            if (errno != EEXIST) {
                return -1;
            }
            if (TakeBack(path, run, lock)) {
                continue;
            }
            if (ahead) {
                slot.givenUp = true;
                errno = ECANCELED;
            } else {
                errno = EEXIST;
            }
            return -1;
        }
    }

    // Removes the entry at `path` for run `run`; should it be a file the run made ahead, it is no longer
    // the run's. Both at once: another run's new file must never be taken for the removed one, whose
    // inode number it may well get.
    bool Remove(FileSystem& below, const std::string& path, std::size_t run) {
        const std::lock_guard lock(m_lock);
        std::vector<std::pair<std::string, FileKey>>& created = m_slots[run].created;
        if (const std::optional<FileId> id = m_env.files.Identify(path, false)) {
            const FileKey key{id->device, id->inode};
            for (auto made = created.begin(); made != created.end(); ++made) {
                if (made->second == key) {
                    Disown(run, key);
                    created.erase(made);
                    break;
                }
            }
        }
        return below.Remove(path);
    }

    // What stands at `path` for run `run`, once a file that a later run made there ahead of it is gone.
    EntryKind LookAt(FileSystem& below, const std::string& path, std::size_t run) {
        std::unique_lock lock(m_lock);
        for (;;) {
            const EntryKind kind = below.Lookup(path, false);
            if (kind == EntryKind::None || !TakeBack(path, run, lock)) {
                return kind;
            }
        }
    }

private:
    enum class State {
        Waiting,  // not started
        Ahead,    // being decoded on a helper
        Done,     // decoded on a helper, to be played (or, given up, decoded again) in its turn
        InTurn,   // decoded by the calling thread in its turn
    };

    struct Slot {
        bool canGoAhead = false;
        State state = State::Waiting;
        std::atomic<bool> givenUp{false};
        // The files a run ahead created, not yet played.
        std::vector<std::pair<std::string, FileKey>> created;
        std::unique_ptr<RecordedView> record;
        DecodeResult result;
    };

    void Work() {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(m_lock);
                // Once every run is taken there is nothing left to wait for.
                m_workToDo.wait(
                    lock, [this] { return m_closing || NextAhead() != kNone || m_next >= m_slots.size(); });
                index = NextAhead();
                if (index == kNone) {
                    return;
                }
                m_slots[index].state = State::Ahead;
            }
            // Another run may be there for another helper.
            m_workToDo.notify_one();
            DecodeAhead(index);
            {
                const std::lock_guard lock(m_lock);
                m_slots[index].state = State::Done;
                if (m_slots[index].givenUp.load()) {
                    Undo(index);
                }
            }
            m_changed.notify_all();
        }
    }

    static constexpr std::size_t kNone = SIZE_MAX;

    // The next run a helper may start, or kNone (m_lock held). A helper keeps no further ahead than the
    // window, so that recordings do not pile up while the calling thread is busy.
    std::size_t NextAhead() {
        while (m_next < m_slots.size() &&
               (m_slots[m_next].state != State::Waiting || !m_slots[m_next].canGoAhead)) {
            ++m_next;
        }
        if (m_next >= m_slots.size() || m_next >= m_committed + m_window) {
            return kNone;
        }
        return m_next;
    }

    void DecodeAhead(std::size_t index) {
        Slot& slot = m_slots[index];
        const PlannedRun& run = m_runs[index];
        slot.record = std::make_unique<RecordedView>(slot.givenUp);
        ConsoleInput console(m_env.files, *slot.record, -1);
        AssembledInputs assembled(console, *slot.record);
        if (!run.pieces.empty()) {
            assembled.Assemble(run.name, run.pieces);
        }
        ClaimingFiles files(assembled, *this, index, true);
        // A batch of its own: its numbers for nameless parts would be out of turn (and so given up).
        DecodeBatch batch;
        const DecodeEnv env{*slot.record, m_env.clock, files, &batch};
        slot.result = UUDecode(run.name, m_env.outputDir(run.name, run.besideInput), env, m_options);
        if (batch.PartNumbersGiven() > 0) {
            slot.givenUp = true;
        }
    }

    bool DecodeInTurn(std::size_t index) {
        PlannedRun& run = m_runs[index];
        m_env.before(run);
        ClaimingFiles files(m_env.inTurnFiles, *this, index, false);
        const DecodeEnv env{m_env.view, m_env.clock, files, &m_env.batch};
        const DecodeResult result =
            UUDecode(run.name, m_env.outputDir(run.name, run.besideInput), env, m_options);
        m_env.view.EndFile();
        m_env.after(run);
        return result.membersSkipped > 0;
    }

    // Notes the file just created at `path` as run `run`'s (m_lock held); false when it cannot be told.
    bool Claim(std::size_t run, const std::string& path) {
        const std::optional<FileId> id = m_env.files.Identify(path, false);
        if (!id) {
            return false;
        }
        const FileKey key{id->device, id->inode};
        m_owners[key] = run;
        m_slots[run].created.emplace_back(path, key);
        return true;
    }

    // When the entry at `path` is a file that a run later than `run` made ahead of it: gives that run up,
    // waits until it has stopped and its files are gone, and returns true (as it does when the entry
    // went away meanwhile). False for any other entry. Called with `lock` held.
    bool TakeBack(const std::string& path, std::size_t run, std::unique_lock<std::mutex>& lock) {
        const std::optional<FileId> id = m_env.files.Identify(path, false);
        if (!id) {
            return errno == ENOENT;
        }
        const auto owner = m_owners.find({id->device, id->inode});
        if (owner == m_owners.end() || owner->second <= run) {
            return false;
        }
        Slot& later = m_slots[owner->second];
        const std::size_t laterIndex = owner->second;
        later.givenUp = true;
        m_changed.wait(lock, [&later] { return later.state != State::Ahead; });
        Undo(laterIndex);
        return true;
    }

    // Removes the files a run made ahead (m_lock held): each only while it is still the file made.
    void Undo(std::size_t run) {
        for (const auto& [path, key] : m_slots[run].created) {
            const std::optional<FileId> id = m_env.files.Identify(path, false);
            if (id && FileKey{id->device, id->inode} == key) {
                m_env.files.Remove(path);
            }
        }
        Disown(run);
    }

    // The files run `run` made are no longer its (m_lock held).
    void Disown(std::size_t run) {
        for (const auto& [path, key] : m_slots[run].created) {
            Disown(run, key);
        }
        m_slots[run].created.clear();
    }
    void Disown(std::size_t run, const FileKey& key) {
        if (const auto owner = m_owners.find(key); owner != m_owners.end() && owner->second == run) {
            m_owners.erase(owner);
        }
    }

    std::vector<PlannedRun>& m_runs;
    const ParallelRunsEnv& m_env;
    // The call's options; every run of the call, ahead or in its turn, is one of several at once.
    DecodeOptions m_options;
    std::vector<Slot> m_slots;
    const std::size_t m_window;
    std::mutex m_lock;
    // A run is done (for the calling thread, and for a run waiting for a later one to stop).
    std::condition_variable m_changed;
    // A run may be started (for the helpers).
    std::condition_variable m_workToDo;
    // The files made ahead and not yet played, and whose they are.
    std::map<FileKey, std::size_t> m_owners;
    std::size_t m_next = 0;
    std::size_t m_committed = 0;
    bool m_closing = false;
    // Last: started once everything above is set up.
    std::vector<std::thread> m_workers;
};

int ClaimingFiles::OpenForWrite(const std::string& path) {
    return m_runs.Create(Inner(), path, m_run, m_ahead);
}

bool ClaimingFiles::Remove(const std::string& path) {
    return m_runs.Remove(Inner(), path, m_run);
}

EntryKind ClaimingFiles::Lookup(const std::string& path, bool followLinks) {
    // Output names are looked at without following links; an input's lookup follows them.
    return followLinks ? Inner().Lookup(path, true) : m_runs.LookAt(Inner(), path, m_run);
}

}  // namespace

bool DecodeRunsAtOnce(std::vector<PlannedRun>& runs, unsigned jobs, const ParallelRunsEnv& env) {
    AheadRuns ahead(runs, jobs, env);
    return ahead.Commit();
}

}  // namespace quenbrix
