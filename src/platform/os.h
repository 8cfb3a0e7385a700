#pragma once

#include <QString>

#include <chrono>
#include <functional>

// The few calls that differ between operating systems. os_linux.cpp implements them here; a
// Windows build adds os_windows.cpp with the same functions.
namespace rx42::os {

// Full path of the running executable.
QString executable_path();

quint64 current_process_id();
// The process runs with the system's administrator rights (root).
bool running_as_root();
quint64 current_thread_id();

// Number of processes below this one (children, their children, ...) that run `executable`.
// These are the browser runtime's sub-processes.
int child_process_count(const QString& executable);

// Calls `handler` on the main thread, from its event loop, each time the process is asked to end
// (SIGTERM, SIGINT, SIGHUP), instead of ending at once. Needs the QCoreApplication.
void on_termination_request(std::function<void()> handler);

// Makes the log file `log_path` the process's standard error: the runtime's lines (and whatever
// else is written to descriptor 2) go into it directly, each write whole, and child processes
// started afterwards inherit it, so that their lines end up in the same file. The C stream
// `stderr`, through which the program's own lines and Qt's messages go, keeps writing to the
// original standard error. The file is created readable by the user only. A robot runs for
// days: once the file holds `max_log_bytes` (looked at every `size_check_interval`), it becomes
// `log_path` + ".1" (replacing the older one) and a new file is begun. Child processes already
// running keep writing to the file they were given. Returns false (and changes nothing) when
// the log cannot be set up.
inline constexpr qint64 kDefaultMaxLogBytes = 32 * 1024 * 1024;
bool capture_runtime_log(const QString& log_path, qint64 max_log_bytes = kDefaultMaxLogBytes,
                         std::chrono::milliseconds size_check_interval = std::chrono::seconds(1));
// Gives standard error back. Safe to call when nothing was captured.
void release_runtime_log();

}  // namespace rx42::os
