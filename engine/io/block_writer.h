// Writes blocks to a file on a helper thread, in the order given, so that the caller can fill the next
// blocks while earlier ones go out. When the caller would have to wait for a helper that has not
// started on the oldest block, it writes that block itself. A block is handed over whole: Submit takes
// the caller's buffer and gives it a free one in its place, so no block is copied. After a failed write
// nothing more is written: the blocks still queued are dropped, so the file keeps a clean prefix, and the
// failure is handed back once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "io/file_system.h"

namespace quenbrix {

// Writes all of `data` at the file's position, retrying short writes; false, with errno set, when a
// write fails or stores nothing (a full disk: ENOSPC). The synchronous form of what BlockWriter does on
// its thread.
bool WriteAll(FileSystem& files, int fd, const char* data, std::size_t size);

class BlockWriter {
public:
    // Takes blocks of up to `maxBlock` bytes; up to `slots` of them may wait to be written (Submit waits
    // for room beyond that).
    BlockWriter(FileSystem& files, std::size_t maxBlock, std::size_t slots);
    // Writes what is still queued, then stops the helper.
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Queues the first `size` bytes of `block` (a buffer of maxBlock bytes) for writing to `fd`, and puts
    // a free buffer of maxBlock bytes, holding whatever it held, into `block`. Returns false, and queues
    // nothing (`block` stays as it was), when a block submitted earlier failed to be written; that
    // failure is then reported.
    bool Submit(int fd, std::unique_ptr<char[]>& block, std::size_t size);

    // Waits until every queued block is written or dropped; false when a write failed since the last
    // report. Afterwards the writer is ready for another file.
    bool Wait();

    // The errno value of the failure Submit or Wait reported last.
    int FailureError() const { return m_reportedError; }

private:
    struct Block {
        int fd = -1;
        std::size_t size = 0;
    };

    void Run();
    // Writes the oldest queued block; only one block is written at a time, by the helper or the caller.
    void WriteHead(std::unique_lock<std::mutex>& lock);
    // For the caller: writes the oldest block itself when the helper is not at it, else waits for it.
    void WriteOrWait(std::unique_lock<std::mutex>& lock);
    std::unique_ptr<char[]>& Slot(std::size_t index) { return m_data[index % m_slots]; }

    FileSystem& m_files;
    const std::size_t m_slots;
    std::unique_ptr<std::unique_ptr<char[]>[]>
        m_data;  // m_slots buffers of the largest block's size, not cleared
    std::unique_ptr<Block[]> m_blocks;
    // Blocks [m_head, m_tail) are queued; m_head is the one being written.
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
    bool m_failed = false;
    // The errno value of the failed write, kept from the helper's thread for the caller's report.
    int m_error = 0;
    int m_reportedError = 0;
    bool m_writing = false;
    bool m_stop = false;
    bool m_writerIdle = false;
    bool m_callerWaiting = false;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_progress;
    std::thread m_thread;  // last: starts once everything above is set up
};

}  // namespace quenbrix
