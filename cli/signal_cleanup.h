// The member files being written are removed when a signal ends quenbrix-cli (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE): left under their real names, the partial files would pass for finished ones, and a later
// run would keep them.
#pragma once

namespace quenbrix {

// Installs the handlers: each removes every file kept with RemoveOnSignal and not let go since, then
// ends the process as the signal's default action would, so that the exit status tells the signal.
// For the program's main function alone; tests that run RunCli in their own process leave it out. A
// signal that the program was started with ignored stays ignored.
void InstallSignalCleanup();

// Up to this many files at once: two a run (a mail's part and a member in its text), for every run
// that -j lets go at once, with room to spare.
inline constexpr int kSignalCleanupSlots = 160;

// Keeps `path` (copied) to be removed should a signal end the program from now on, and returns the
// place it is kept in for LetGoOnSignal; -1 when it is not kept (a path longer than the system's limit,
// or every place taken). The handler may only make calls that are safe in a signal handler, so the path
// is kept ready here. Any thread may call it.
int RemoveOnSignal(const char* path);

// The file kept in `slot` is no longer removed on a signal; -1 does nothing.
void LetGoOnSignal(int slot);

}  // namespace quenbrix
