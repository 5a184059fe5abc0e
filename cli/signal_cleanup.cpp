#include "signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace quenbrix {

namespace {

// Written only by the thread that runs the decode, which is also the only one that takes these
// signals (the writing helper blocks them), so the handler never sees a path half written: the flag
// is cleared before the copy and set after it.
char g_path[PATH_MAX];
volatile std::sig_atomic_t g_armed = 0;

extern "C" void RemoveAndEnd(int signal) {
    if (g_armed != 0) {
        ::unlink(g_path);
    }
    // The handler was reset to the default action on entry (SA_RESETHAND); the signal, blocked while
    // the handler runs, ends the process as soon as it returns.
    ::raise(signal);
}

}  // namespace

void InstallSignalCleanup() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    action.sa_flags = SA_RESETHAND;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        // A signal ignored by whoever started the program (nohup) stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

void RemoveOnSignal(const char* path) {
    g_armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path == nullptr || std::strlen(path) >= sizeof g_path) {
        return;
    }
    std::strcpy(g_path, path);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_armed = 1;
}

}  // namespace quenbrix
