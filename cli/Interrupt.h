#pragma once
// Ctrl+C for a batch. The first SIGINT, SIGTERM or SIGHUP only sets a flag, which every running
// export reads between blocks, so that it closes its output and reports an abort; a second
// one ends the process at once. Either way the process ends by the signal itself (the shell
// reports 130 for Ctrl+C, 143 for SIGTERM), so that a shell loop around the command stops too.
//
// The signals are taken by a watcher thread and ignored by the process itself. The encoder
// programs started for the exports run in process groups of their own, so the terminal's
// Ctrl+C does not reach them: each one finishes its file when its input is closed, and is
// ended with the process on the second signal.
//
// Threads: InstallInterruptHandler on the main thread before any other thread is started
// (the threads started later inherit the blocked signals); the flag from any thread.
#include <atomic>

namespace corvanel::cli {

void InstallInterruptHandler();
std::atomic<bool>& InterruptFlag();
// The first signal received; 0 while none was.
int InterruptSignal();
// Ends the process by `received` with its default action, and every encoder program still
// running with it; from any thread.
[[noreturn]] void EndBySignal(int received);

} // namespace corvanel::cli
