#include "block_writer.h"

#include <cstring>

namespace quenbrix {

bool WriteAll(FileSystem& files, int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = files.Write(fd, data, size);
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

BlockWriter::BlockWriter(FileSystem& files)
    : m_files(files), m_data(kQueued * kMaxBlock), m_thread([this] { Run(); }) {}

BlockWriter::~BlockWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_work.notify_one();
    m_thread.join();
}

bool BlockWriter::Submit(int fd, const char* data, std::size_t size) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_failed && m_tail - m_head == kQueued) {
        m_callerWaiting = true;
        m_progress.wait(lock);
        m_callerWaiting = false;
    }
    if (m_failed) {
        m_failed = false;
        return false;
    }
    // The slot at m_tail is not the one being written (the queue is not full), so it can be filled
    // while the helper writes another.
    std::memcpy(Slot(m_tail), data, size);
    m_blocks[m_tail % kQueued] = Block{fd, size};
    ++m_tail;
    // Wake an idle helper only once a few blocks are waiting, so that it writes several per wake-up.
    if (m_writerIdle && m_tail - m_head >= kQueued / 2) {
        m_work.notify_one();
    }
    return true;
}

bool BlockWriter::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_writerIdle) {
        m_work.notify_one();
    }
    while (m_tail != m_head) {
        m_callerWaiting = true;
        m_progress.wait(lock);
        m_callerWaiting = false;
    }
    const bool ok = !m_failed;
    m_failed = false;
    return ok;
}

void BlockWriter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        if (m_head == m_tail) {
            if (m_stop) {
                return;
            }
            m_writerIdle = true;
            m_work.wait(lock);
            m_writerIdle = false;
            continue;
        }
        // Woken with fewer blocks than it waits for (by Wait, or by a stop): write them anyway.
        const Block block = m_blocks[m_head % kQueued];
        const char* data = Slot(m_head);
        lock.unlock();
        const bool ok = WriteAll(m_files, block.fd, data, block.size);
        lock.lock();
        if (ok) {
            ++m_head;
        } else {
            m_failed = true;
            m_head = m_tail;  // nothing after a failed block
        }
        if (m_callerWaiting) {
            m_progress.notify_one();
        }
    }
}

}  // namespace quenbrix
