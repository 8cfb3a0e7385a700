#include "platform/os/os.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QVector>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <csignal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace rx42::os {

FolderLock lock_for_process_life(const QString& path, QString& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return FolderLock::failed;
    }
    // Nobody else may hold it (and so keep the program from starting).
    ::fchmod(fd, 0600);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EWOULDBLOCK)
            return FolderLock::held_elsewhere;
        error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code));
        return FolderLock::failed;
    }
    // Kept open on purpose: the lock lasts as long as the process.
    return FolderLock::taken;
}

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

// Every process below `root` (children, their children, ...), from one pass over /proc.
QVector<qint64> descendants_of(qint64 root)
{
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
    QVector<qint64> found;
    QVector<qint64> pending = children.value(root);
    while (!pending.isEmpty()) {
        const qint64 id = pending.takeLast();
        pending += children.value(id);
        found.append(id);
    }
    return found;
}

}  // namespace

int child_process_count(const QString& executable)
{
    int count = 0;
    for (const qint64 id : descendants_of(qint64(::getpid()))) {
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
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A log left readable by an earlier version is closed to others too.
    if (fd >= 0)
        ::fchmod(fd, 0600);
    return fd;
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

void write_standard_error(const QByteArray& line)
{
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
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

namespace {

// A reply of xcb, freed with it.
template <typename Reply>
using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XcbReply<Reply> xcb_reply(Reply* reply)
{
    return XcbReply<Reply>(reply, &std::free);
}

xcb_atom_t x11_atom(xcb_connection_t* connection, const char* name)
{
    const auto reply = xcb_reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window property of type `type`, at most `count` of them.
QVector<quint32> x11_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                              xcb_atom_t type, uint32_t count)
{
    const auto reply = xcb_reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, count), nullptr));
    QVector<quint32> values;
    if (!reply || reply->type != type || reply->format != 32)
        return values;
    const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
    const int length = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < length; ++i)
        values.append(data[i]);
    return values;
}

// Asks the window manager which frame it will give the unmapped `window` and waits for the
// answer in the window's _NET_FRAME_EXTENTS property.
std::optional<QMargins> x11_frame_before_map(xcb_connection_t* connection, xcb_window_t window, int timeout_ms)
{
    const auto geometry =
        xcb_reply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry)
        return std::nullopt;
    const xcb_window_t root = geometry->root;
    // A window manager is the one client that redirects the root window's structure requests;
    // without one no window gets a frame.
    const auto root_attributes = xcb_reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, root), nullptr));
    if (!root_attributes)
        return std::nullopt;
    if (!(root_attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT))
        return QMargins();

    const xcb_atom_t request = x11_atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = x11_atom(connection, "_NET_FRAME_EXTENTS");
    const QVector<quint32> supported =
        x11_property(connection, root, x11_atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !supported.contains(request))
        return std::nullopt;

    // A value left from an earlier map is not the answer.
    xcb_delete_property(connection, window, extents);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Left, right, top, bottom.
        const QVector<quint32> frame = x11_property(connection, window, extents, XCB_ATOM_CARDINAL, 4);
        if (frame.size() == 4)
            return QMargins(int(frame[0]), int(frame[2]), int(frame[1]), int(frame[3]));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

std::optional<QMargins> frame_before_first_show(QWindow* window, int timeout_ms)
{
    if (!window || !window->handle())
        return std::nullopt;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        // Not on X11: the platform either draws no frame (offscreen) or knows it itself.
        return window->frameMargins();
    }
    const std::optional<QMargins> frame =
        x11_frame_before_map(x11->connection(), xcb_window_t(window->winId()), timeout_ms);
    if (!frame || frame->isNull())
        return frame;
    // The window manager counts device pixels.
    const qreal ratio = window->devicePixelRatio();
    return QMargins(qRound(frame->left() / ratio), qRound(frame->top() / ratio), qRound(frame->right() / ratio),
                    qRound(frame->bottom() / ratio));
}

namespace {

// The executable of a process, by its file name: the link /proc/<pid>/exe names it, with
// " (deleted)" appended once the file has been replaced (a new build while the program runs).
QString executable_name(const QString& pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    const QLatin1String deleted(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(target).fileName();
}

// Resident bytes of a process from /proc/<pid>/statm (the second field, in pages); -1 when it
// cannot be read.
qint64 resident_bytes(const QString& pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool number = false;
    const qint64 pages = fields.size() > 1 ? fields.at(1).toLongLong(&number) : 0;
    const long page_size = ::sysconf(_SC_PAGESIZE);
    return number && page_size > 0 ? pages * page_size : -1;
}

}  // namespace

quint64 process_tree_resident_bytes(const QStringList& other_executables)
{
    const QString self = QString::number(::getpid());
    QStringList names{executable_name(QStringLiteral("self"))};
    for (const QString& executable : other_executables)
        names << QFileInfo(executable).fileName();
    names.removeAll(QString());

    quint64 total = quint64(qMax<qint64>(0, resident_bytes(self)));
    for (const qint64 id : descendants_of(self.toLongLong())) {
        const QString pid = QString::number(id);
        const QString name = executable_name(pid);
        if (name.isEmpty() || !names.contains(name, Qt::CaseInsensitive))
            continue;
        const qint64 bytes = resident_bytes(pid);
        if (bytes > 0)
            total += quint64(bytes);
    }
    return total;
}

PhysicalMemory physical_memory()
{
    PhysicalMemory memory;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return memory;
    // Lines like "MemTotal:       16303080 kB".
    const auto kilobytes = [](const QByteArray& line) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        return fields.size() > 1 ? fields.at(1).toULongLong() * 1024 : 0;
    };
    for (const QByteArray& line : meminfo.readAll().split('\n')) {
        if (line.startsWith("MemTotal:"))
            memory.total_bytes = kilobytes(line);
        else if (line.startsWith("MemAvailable:"))
            memory.available_bytes = kilobytes(line);
    }
    if (memory.total_bytes > 0 && memory.available_bytes <= memory.total_bytes)
        memory.load_percent = int((memory.total_bytes - memory.available_bytes) * 100 / memory.total_bytes);
    return memory;
}

int memory_file(const QByteArray& contents)
{
    // No close-on-exec: the program that exec_program starts inherits it.
    const int fd = int(::syscall(SYS_memfd_create, "rx42-handover", 0));
    if (fd < 0)
        return -1;
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        written += n;
    }
    return fd;
}

bool read_memory_file(int fd, QByteArray& contents, qint64 max_bytes)
{
    contents.clear();
    struct stat info {};
    // Only a file in memory or on disk: a terminal or a pipe given by mistake would block.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > max_bytes) {
        if (fd > STDERR_FILENO)
            ::close(fd);
        return false;
    }
    contents.resize(qsizetype(info.st_size));
    qint64 done = 0;
    while (done < info.st_size) {
        const ssize_t n = ::pread(fd, contents.data() + done, size_t(info.st_size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
    contents.truncate(qsizetype(done));
    return done == info.st_size;
}

void end_child_processes(int timeout_ms)
{
    QVector<pid_t> children;
    const qint64 self = qint64(::getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 id = pid.toLongLong(&number);
        if (number && parent_of(pid) == self)
            children.append(pid_t(id));
    }
    for (const pid_t child : children)
        ::kill(child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (const pid_t child : children) {
        while (::waitpid(child, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

void close_memory_file(int fd)
{
    if (fd > STDERR_FILENO)
        ::close(fd);
}

QString exec_program(const QString& program, const QStringList& arguments, int keep_fd)
{
    // The new program inherits only standard input and output and `keep_fd`. The runtime leaves
    // files and sockets open across exec (its sub-processes would live on, holding the other end
    // of theirs).
    if (DIR* open_files = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(open_files);
        while (const dirent* entry = ::readdir(open_files)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || fd <= STDERR_FILENO || fd == keep_fd || fd == own)
                continue;
            const int flags = ::fcntl(int(fd), F_GETFD);
            if (flags >= 0)
                ::fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
        }
        ::closedir(open_files);
    }
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    ::execv(argv.front(), argv.data());
    return QString::fromLocal8Bit(std::strerror(errno));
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
