#include "io/block_writer.h"

#include <cerrno>
#include <cstring>

#include "posix_loops.h"
#include "thread_without_signals.h"

namespace quenbrix {

namespace {

std::unique_ptr<std::unique_ptr<char[]>[]> MakeSlots(std::size_t slots, std::size_t size) {
    auto buffers = std::make_unique<std::unique_ptr<char[]>[]>(slots);
    for (std::size_t i = 0; i < slots; ++i) {
        buffers[i] = std::make_unique_for_overwrite<char[]>(size);
    }
    return buffers;
}

}  // namespace

bool WriteAll(FileSystem& files, int fd, const char* data, std::size_t size) {
    ssize_t last = 0;
    const bool all = WriteAllWith(
        [&](const char* bytes, std::size_t count) { return last = files.Write(fd, bytes, count); }, data,
        size);
    if (!all && last == 0) {
        errno = ENOSPC;  // a write that stores nothing and says nothing: the disk is full
    }
    return all;
}

BlockWriter::BlockWriter(FileSystem& files, std::size_t maxBlock, std::size_t slots)
    : m_files(files),
      m_slots(slots),
      m_data(MakeSlots(slots, maxBlock)),
      m_blocks(std::make_unique<Block[]>(slots)),
      m_thread(WithoutSignals([this] { Run(); })) {}

BlockWriter::~BlockWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_one();
    m_thread.join();
}

bool BlockWriter::Submit(int fd, std::unique_ptr<char[]>& block, std::size_t size) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_failed && m_tail - m_head == m_slots) {
        WriteOrWait(lock);
    }
    if (m_failed) {
        m_failed = false;
        m_reportedError = m_error;
        return false;
    }
    // The slot at m_tail is not the one being written (the queue is not full), so its buffer is free.
    Slot(m_tail).swap(block);
    m_blocks[m_tail % m_slots] = Block{fd, size};
    ++m_tail;
    // Wake an idle helper once two blocks wait: it then writes more than one per wake-up, and starts
    // early enough that the caller seldom has to write a block itself.
    if (m_writerIdle && m_tail - m_head >= 2) {
        m_work.notify_one();
    }
    return true;
}

bool BlockWriter::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (m_tail != m_head) {
        WriteOrWait(lock);
    }
    const bool ok = !m_failed;
    m_failed = false;
    if (!ok) {
        m_reportedError = m_error;
    }
    return ok;
}

void BlockWriter::WriteOrWait(std::unique_lock<std::mutex>& lock) {
    if (m_writing) {
        m_callerWaiting = true;
        m_progress.wait(lock);
        m_callerWaiting = false;
    } else {
        // The helper has not started on the oldest block (it has not been woken yet, or waits for a
        // processor on a busy machine): write it here instead of waiting.
        WriteHead(lock);
    }
}

void BlockWriter::WriteHead(std::unique_lock<std::mutex>& lock) {
    m_writing = true;
    const Block block = m_blocks[m_head % m_slots];
    const char* data = Slot(m_head).get();
    lock.unlock();
    const bool ok = WriteAll(m_files, block.fd, data, block.size);
    const int error = errno;
    lock.lock();
    m_writing = false;
    if (ok) {
        ++m_head;
    } else {
        m_failed = true;
        m_error = error;
        m_head = m_tail;  // nothing after a failed block
    }
    if (m_callerWaiting) {
        m_progress.notify_one();
    }
}

void BlockWriter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        if (m_head == m_tail || m_writing) {
            if (m_stop) {
                return;
            }
            m_writerIdle = true;
            m_work.wait(lock);
            m_writerIdle = false;
            continue;
        }
        WriteHead(lock);
    }
}

}  // namespace quenbrix
