#include "os.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSocketNotifier>
#include <QVector>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace rx42::os {

QString executable_path()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

quint64 current_process_id()
{
    return quint64(::getpid());
}

bool running_as_root()
{
    return ::geteuid() == 0;
}

quint64 current_thread_id()
{
    return quint64(::syscall(SYS_gettid));
}

namespace {

// Parent pid from /proc/<pid>/stat: the field after the command name, which is in parentheses
// and may itself contain blanks and parentheses.
qint64 parent_of(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

}  // namespace

int child_process_count(const QString& executable)
{
    const qint64 self = qint64(::getpid());
    QHash<qint64, QVector<qint64>> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (!number)
            continue;
        const qint64 parent = parent_of(pid);
        if (parent > 0)
            children[parent].append(id);
    }
    int count = 0;
    QVector<qint64> pending = children.value(self);
    while (!pending.isEmpty()) {
        const qint64 id = pending.takeLast();
        pending += children.value(id);
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(id)).canonicalFilePath();
        if (exe == executable)
            ++count;
    }
    return count;
}

namespace {

int g_termination_pipe[2] = {-1, -1};

void termination_signal(int)
{
    const char byte = 1;
    // Only async-signal-safe calls here; the event loop does the rest.
    [[maybe_unused]] const ssize_t n = ::write(g_termination_pipe[1], &byte, 1);
}

}  // namespace

void on_termination_request(std::function<void()> handler)
{
    if (g_termination_pipe[0] < 0 && ::pipe2(g_termination_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_termination_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)]() {
        char bytes[16];
        while (::read(g_termination_pipe[0], bytes, sizeof bytes) > 0) {
        }
        handler();
    });
    struct sigaction action = {};
    action.sa_handler = termination_signal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

namespace {

// The log capture of the process. The runtime's lines reach the log file without a copy: the
// file itself is standard error (descriptor 2) of this process and of every process started
// afterwards, and every log message is one write() to it in append mode, so that it lands
// whole, however many lines it has, and never interleaved with another process's message. The
// C stream `stderr`, which the program's own lines go through, is a new stream on the original
// standard error. A watcher thread looks at the file's size once in a while and, when it has
// reached the cap, sets the file aside and puts a new one in its place as descriptor 2.
struct LogCapture {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread watcher;
    int terminal_fd = -1;  // the original standard error
    FILE* terminal = nullptr;
    FILE* original_stream = nullptr;
};

LogCapture& capture()
{
    static auto* instance = new LogCapture;  // never destroyed: it may be in use at exit
    return *instance;
}

int open_log(const QByteArray& path)
{
    // Only the user may read it: the pages' console output can tell what the user does.
    return ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

// A full log file becomes `path`.1 (replacing the older one) and a new, empty one takes its
// place and that of standard error. False, with nothing changed, when that cannot be done.
bool set_aside(const QByteArray& path, int& log_fd)
{
    const QByteArray fresh_path = path + ".new";
    const QByteArray older = path + ".1";
    ::unlink(fresh_path.constData());
    const int fresh = open_log(fresh_path);
    if (fresh < 0)
        return false;
    // Swapped in one step where the file system can, so that the log's name always exists.
    bool swapped = ::renameat2(AT_FDCWD, fresh_path.constData(), AT_FDCWD, path.constData(), RENAME_EXCHANGE) == 0
        && ::rename(fresh_path.constData(), older.constData()) == 0;
    if (!swapped)
        swapped = ::rename(path.constData(), older.constData()) == 0 && ::rename(fresh_path.constData(), path.constData()) == 0;
    if (!swapped || ::dup2(fresh, STDERR_FILENO) < 0) {
        ::close(fresh);
        ::unlink(fresh_path.constData());
        return false;
    }
    ::close(log_fd);
    log_fd = fresh;
    return true;
}

}  // namespace

bool capture_runtime_log(const QString& log_path, qint64 max_log_bytes, std::chrono::milliseconds size_check_interval)
{
    LogCapture& c = capture();
    std::lock_guard<std::mutex> guard(c.lock);
    if (c.terminal_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(QFileInfo(log_path).absoluteFilePath());
    const int log_fd = open_log(path);
    if (log_fd < 0)
        return false;
    const int terminal_fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    FILE* terminal = terminal_fd >= 0 ? ::fdopen(terminal_fd, "w") : nullptr;
    if (!terminal) {
        if (terminal_fd >= 0)
            ::close(terminal_fd);
        ::close(log_fd);
        return false;
    }
    std::setvbuf(terminal, nullptr, _IONBF, 0);
    std::fflush(stderr);
    // dup2 clears close-on-exec on the new descriptor: child processes inherit the log file as
    // their standard error.
    if (::dup2(log_fd, STDERR_FILENO) < 0) {
        std::fclose(terminal);
        ::close(log_fd);
        return false;
    }
    c.terminal_fd = terminal_fd;
    c.terminal = terminal;
    c.original_stream = stderr;
    // glibc's standard streams are plain variables, meant to be set like this.
    stderr = terminal;
    c.stop = false;
    c.watcher = std::thread([&c, path, log_fd = int(log_fd), max_log_bytes, size_check_interval]() mutable {
        std::unique_lock<std::mutex> wait(c.lock);
        while (!c.wake.wait_for(wait, size_check_interval, [&c] { return c.stop; })) {
            struct stat status = {};
            if (::fstat(log_fd, &status) == 0 && status.st_size >= max_log_bytes)
                set_aside(path, log_fd);
        }
        ::close(log_fd);
    });
    return true;
}

void release_runtime_log()
{
    LogCapture& c = capture();
    std::unique_lock<std::mutex> guard(c.lock);
    if (c.terminal_fd < 0)
        return;
    c.stop = true;
    c.wake.notify_all();
    std::thread watcher = std::move(c.watcher);
    guard.unlock();
    watcher.join();
    guard.lock();
    std::fflush(stderr);
    ::dup2(c.terminal_fd, STDERR_FILENO);
    stderr = c.original_stream;
    std::fclose(c.terminal);  // closes terminal_fd
    c.terminal = nullptr;
    c.terminal_fd = -1;
}

}  // namespace rx42::os

// Time zone lookups of the runtime's sandboxed sub-processes. A sandboxed renderer cannot read the
// system's zone files; the runtime answers localtime() for it from outside the sandbox, provided
// the executable routes the C library's functions to it. Since every sub-process is this
// executable, it does so here; outside a sandboxed sub-process the runtime calls the C library.
struct tm;
namespace sandbox {
struct tm* localtime_override(const time_t* timep);
struct tm* localtime64_override(const time_t* timep);
struct tm* localtime_r_override(const time_t* timep, struct tm* result);
struct tm* localtime64_r_override(const time_t* timep, struct tm* result);
}  // namespace sandbox

__attribute__((__visibility__("default"))) struct tm* rx42_localtime(const time_t* timep) __asm__("localtime");
struct tm* rx42_localtime(const time_t* timep)
{
    return sandbox::localtime_override(timep);
}

__attribute__((__visibility__("default"))) struct tm* rx42_localtime64(const time_t* timep) __asm__("localtime64");
struct tm* rx42_localtime64(const time_t* timep)
{
    return sandbox::localtime64_override(timep);
}

__attribute__((__visibility__("default"))) struct tm* rx42_localtime_r(const time_t* timep, struct tm* result)
    __asm__("localtime_r");
struct tm* rx42_localtime_r(const time_t* timep, struct tm* result)
{
    return sandbox::localtime_r_override(timep, result);
}

__attribute__((__visibility__("default"))) struct tm* rx42_localtime64_r(const time_t* timep, struct tm* result)
    __asm__("localtime64_r");
struct tm* rx42_localtime64_r(const time_t* timep, struct tm* result)
{
    return sandbox::localtime64_r_override(timep, result);
}
