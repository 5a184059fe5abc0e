// A thread that takes none of the signals sent to the process (those its own faults raise excepted): a
// handler, such as the console's that removes the files being written, then runs on the thread that
// started the program and never in the middle of what a helper thread does. Shared by the engine's
// block writer and the console's parallel runs.
#pragma once

#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace quenbrix {

template <typename Body>
std::thread WithoutSignals(Body body) {
    sigset_t blocked;
    sigset_t old;
    ::sigfillset(&blocked);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT}) {
        ::sigdelset(&blocked, fault);
    }
    ::pthread_sigmask(SIG_BLOCK, &blocked, &old);
    std::thread thread(std::move(body));
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return thread;
}

}  // namespace quenbrix
