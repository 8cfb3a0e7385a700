#pragma once

#include <QMargins>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QWindow;

// The few calls that differ between operating systems. os_linux.cpp implements them here; a
// Windows build adds os_windows.cpp with the same functions.
namespace rx42::os {

// One running copy per folder: takes an exclusive lock on the file `path` (created readable and
// writable by the user only) and holds it until the process ends, however it ends; the system
// frees it then, so a killed copy leaves nothing behind. The lock is not inherited by programs
// this one starts. `held_elsewhere`: another process holds it; `failed`: the file could not be
// opened or locked (`error` says why).
enum class FolderLock { taken, held_elsewhere, failed };
FolderLock lock_for_process_life(const QString& path, QString& error);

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
// Writes `line` to standard error (descriptor 2, the log file once captured) in one write, so that
// it lands whole between the sub-processes' lines.
void write_standard_error(const QByteArray& line);

// The frame (title bar and borders) the desktop will put around the top-level `window`, known
// before the window is first shown, so that it can be mapped at its outer size without a visible
// jump. `window` must have its native window and must not be shown yet. Asks the window manager
// where the frame is drawn by another process (X11: _NET_REQUEST_FRAME_EXTENTS, waiting at most
// `timeout_ms` for the answer); the margins are in the window's device-independent pixels.
// QMargins() when the window gets no frame (no window manager, offscreen); nullopt when the frame
// cannot be known before the window is shown (a window manager that does not answer).
std::optional<QMargins> frame_before_first_show(QWindow* window, int timeout_ms);

// Resident memory in bytes (the working set) of this process and of every process below it
// (children, their children, ...) whose executable has the file name of this process's
// executable or one of `other_executables`, compared without regard to case. A process whose
// figure cannot be read is left out.
quint64 process_tree_resident_bytes(const QStringList& other_executables = {});

// The system's physical memory: total and available bytes and the share in use in percent; 0 for
// each figure the system does not give.
struct PhysicalMemory {
    quint64 total_bytes = 0;
    quint64 available_bytes = 0;
    int load_percent = 0;
};
PhysicalMemory physical_memory();
// Handing data to a program started with exec_program without a command line, the environment
// or a file on disk: a file in memory that the program inherits and reads by its number.
// Returns the file's number, -1 on failure.
int memory_file(const QByteArray& contents);
// Reads such a file from its start and closes it. False (and nothing read) when `fd` is not a
// file or holds more than `max_bytes`.
bool read_memory_file(int fd, QByteArray& contents, qint64 max_bytes);
void close_memory_file(int fd);
// Ends the processes this one started and collects them: SIGTERM, then SIGKILL for those still
// running after `timeout_ms`.
void end_child_processes(int timeout_ms);
// Replaces the running process with `program` started with `arguments` and the same environment.
// It inherits standard input, output and error and `keep_fd` (-1: none); every other open file
// is closed. Returns only when that fails, with the reason.
QString exec_program(const QString& program, const QStringList& arguments, int keep_fd);

}  // namespace rx42::os
