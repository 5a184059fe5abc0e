#include "signal_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace quenbrix {

namespace {

// A slot is free, being filled (its path not to be read yet), or armed. The threads that decode fill
// and free them; the handler, on whichever thread takes the signal, reads only armed ones. A lock-free
// atomic is safe to use in a signal handler.
enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2 };

static_assert(std::atomic<int>::is_always_lock_free);

// The states apart from the paths, and both set up before the program runs (no code at start-up): a
// path's page is only touched once a file is kept in it, so the slots cost a process nothing until used.
constinit std::atomic<int> g_states[kSignalCleanupSlots] = {};
constinit char g_paths[kSignalCleanupSlots][PATH_MAX] = {};

extern "C" void RemoveAndEnd(int signal) {
    for (int i = 0; i < kSignalCleanupSlots; ++i) {
        // Taken back from the armed state first, so that a thread letting the slot go meanwhile cannot
        // refill its path while it is read here.
        int armed = kArmed;
        if (g_states[i].compare_exchange_strong(armed, kFilling)) {
            ::unlink(g_paths[i]);
        }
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

int RemoveOnSignal(const char* path) {
    if (path == nullptr || std::strlen(path) >= PATH_MAX) {
        return -1;
    }
    for (int i = 0; i < kSignalCleanupSlots; ++i) {
        int free = kFree;
        if (g_states[i].compare_exchange_strong(free, kFilling)) {
            std::strcpy(g_paths[i], path);
            g_states[i].store(kArmed);
            return i;
        }
    }
    return -1;
}

void LetGoOnSignal(int slot) {
    if (slot < 0 || slot >= kSignalCleanupSlots) {
        return;
    }
    // A slot the handler has taken stays taken: the process ends anyway.
    int armed = kArmed;
    g_states[slot].compare_exchange_strong(armed, kFree);
}

}  // namespace quenbrix
