// A FileSystem that holds one stream, whose bytes a source makes as they are read: so that text decoded
// on the way (a mail message's own text) is read by a TFileBuffer exactly as a plain input is. Every
// open of it gives the same stream, read from where the source stands; nothing else is there.
#pragma once

#include <cerrno>

#include "io/file_system.h"

namespace quenbrix {

class StreamSource {
public:
    virtual ~StreamSource() = default;
    // Up to `count` more bytes at `buffer`; 0 at the stream's end.
    virtual std::size_t Pull(char* buffer, std::size_t count) = 0;
};

class PulledStream final : public FileSystem {
public:
    explicit PulledStream(StreamSource& source) : m_source(source) {}

    int OpenForRead(const std::string& /*path*/) override { return kDescriptor; }
    int OpenForWrite(const std::string& /*path*/) override { return Refuse(); }
    ssize_t ReadAt(int /*fd*/, void* /*buffer*/, std::size_t /*count*/, std::int64_t /*offset*/) override {
        return Refuse();
    }
    bool IsStream(int /*fd*/) override { return true; }
    ssize_t Read(int /*fd*/, void* buffer, std::size_t count) override {
        return static_cast<ssize_t>(m_source.Pull(static_cast<char*>(buffer), count));
    }
    ssize_t Write(int /*fd*/, const void* /*buffer*/, std::size_t /*count*/) override { return Refuse(); }
    bool Close(int /*fd*/) override { return true; }
    std::int64_t Size(int /*fd*/) override { return -1; }
    EntryKind Lookup(const std::string& /*path*/, bool /*followLinks*/) override { return EntryKind::Other; }
    bool Remove(const std::string& /*path*/) override { return Refuse() == 0; }
    std::optional<FileId> Identify(const std::string& /*path*/, bool /*followLinks*/) override {
        return std::nullopt;
    }

private:
    static constexpr int kDescriptor = 0;
    static int Refuse() {
        errno = EPERM;
        return -1;
    }

    StreamSource& m_source;
};

}  // namespace quenbrix
