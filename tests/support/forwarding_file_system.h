// The engine's pass-through file system, by default over a real file system of its own: the base of test
// file systems that change only a call or two (a guard, a planted failure) and leave the rest to the
// real thing.
#pragma once

#include "io/pass_through_file_system.h"

namespace quenbrix::test {

class ForwardingFileSystem : public quenbrix::PassThroughFileSystem {
public:
    // Passes the calls on to the real file system (constructed before any call reaches it).
    ForwardingFileSystem() : quenbrix::PassThroughFileSystem(m_real) {}
    explicit ForwardingFileSystem(FileSystem& inner) : quenbrix::PassThroughFileSystem(inner) {}

private:
    PosixFileSystem m_real;
};

}  // namespace quenbrix::test
