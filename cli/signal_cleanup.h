// The member file being written is removed when a signal ends quenbrix-cli (SIGINT, SIGTERM, SIGHUP,
// SIGPIPE): left under its real name, the partial file would pass for a finished one, and a later run
// would keep it.
#pragma once

namespace quenbrix {

// Installs the handlers: each removes the file that RemoveOnSignal named last, if any, then ends the
// process as the signal's default action would, so that the exit status tells the signal. For the
// program's main function alone; tests that run RunCli in their own process leave it out. A signal
// that the program was started with ignored stays ignored.
void InstallSignalCleanup();

// The file to remove should a signal end the program from now on (`path` is copied), or none for
// nullptr. The handler may only make calls that are safe in a signal handler, so the path is kept ready
// here; a path longer than the system's limit is not kept.
void RemoveOnSignal(const char* path);

}  // namespace quenbrix
