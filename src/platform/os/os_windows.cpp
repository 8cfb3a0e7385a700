// The calls of os.h in plain Win32, for a Windows build. Where Windows has no equivalent of the
// Linux behaviour (signals, exec, a terminal's standard error beside a redirected one), the
// function says what it does instead. The test suite compiles this file with a MinGW-w64 cross
// compiler (tests/platform/cross_compile_windows.sh), so that it keeps up with os.h.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef UNICODE
#define UNICODE
#endif
// Windows 10: AdjustWindowRectExForDpi, GetDpiForWindow.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#endif
// GetProcessMemoryInfo from kernel32 (K32GetProcessMemoryInfo), no psapi.dll.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif

#include "platform/os/os.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QVector>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include <psapi.h>
#include <sddl.h>
#include <tlhelp32.h>

namespace rx42::os {

namespace {

const wchar_t* native(const QString& text)
{
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

QString native_path(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The system's text for an error code, without its line break.
QString system_error(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                              | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                             : QStringLiteral("error %1").arg(code);
    if (text)
        ::LocalFree(text);
    return message;
}

// A handle closed when it goes out of scope.
struct HandleCloser {
    void operator()(HANDLE handle) const
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// A security descriptor that gives the file's owner full access and nobody else any: the
// counterpart of mode 0600. Null (the folder's inherited rights) when it cannot be made.
struct OwnerOnly {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{};

    explicit OwnerOnly(bool inheritable)
    {
        attributes.nLength = sizeof attributes;
        attributes.bInheritHandle = inheritable ? TRUE : FALSE;
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &descriptor,
                                                                   nullptr))
            attributes.lpSecurityDescriptor = descriptor;
    }
    ~OwnerOnly()
    {
        if (descriptor)
            ::LocalFree(descriptor);
    }
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
};

// The lock of lock_for_process_life and its file, let go only by exec_program before the program
// starts its next copy (on Linux the exec itself lets it go).
HANDLE g_folder_lock = INVALID_HANDLE_VALUE;
QString* g_folder_lock_path = nullptr;

}  // namespace

FolderLock lock_for_process_life(const QString& path, QString& error)
{
    OwnerOnly owner_only(false);  // not inherited by programs this one starts
    // Opened, not followed, when it is a link (the counterpart of O_NOFOLLOW): refused below.
    HANDLE file = ::CreateFileW(native(native_path(path)), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &owner_only.attributes,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = path + QStringLiteral(": ") + system_error(::GetLastError());
        return FolderLock::failed;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)
        && (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        ::CloseHandle(file);
        error = path + QStringLiteral(": a link, not a file");
        return FolderLock::failed;
    }
    // The whole file's first byte, exclusively, without waiting. The system lets go of it when
    // the process ends, however it ends.
    OVERLAPPED at_start{};
    if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at_start)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(file);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING)
            return FolderLock::held_elsewhere;
        error = path + QStringLiteral(": ") + system_error(code);
        return FolderLock::failed;
    }
    // Kept open on purpose: the lock lasts as long as the process.
    g_folder_lock = file;
    if (!g_folder_lock_path)
        g_folder_lock_path = new QString;  // never freed, as the lock
    *g_folder_lock_path = path;
    return FolderLock::taken;
}

QString executable_path()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return QString();
        if (length < buffer.size()) {
            const QString path = QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length)));
            const QString canonical = QFileInfo(path).canonicalFilePath();
            return canonical.isEmpty() ? path : canonical;
        }
        buffer.resize(buffer.size() * 2);  // cut short: a long path
    }
}

quint64 current_process_id()
{
    return quint64(::GetCurrentProcessId());
}

// Windows' counterpart of root: a token with the administrator's rights in force (an elevated
// process), not merely a user of the Administrators group running unelevated.
bool running_as_root()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated =
        ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
    ::CloseHandle(token);
    return elevated;
}

quint64 current_thread_id()
{
    return quint64(::GetCurrentThreadId());
}

namespace {

struct ProcessEntry {
    DWORD id = 0;
    DWORD parent = 0;
    QString file_name;  // the executable's file name
};

// Every process of the system, from one snapshot.
QVector<ProcessEntry> process_table()
{
    QVector<ProcessEntry> table;
    UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE)
        return table;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry))
        table.append({entry.th32ProcessID, entry.th32ParentProcessID, QString::fromWCharArray(entry.szExeFile)});
    return table;
}

// When a process started, as FILETIME ticks; 0 when it cannot be asked.
quint64 start_time(DWORD id)
{
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !::GetProcessTimes(process.get(), &created, &exited, &kernel, &user))
        return 0;
    return (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

// Every process below `root` (children, their children, ...). Windows reuses the number of a
// process that has ended, and a process keeps the number of a parent that has gone: a process
// counts as a child only when it started after its parent did.
QVector<ProcessEntry> descendants_of(DWORD root)
{
    const QVector<ProcessEntry> table = process_table();
    QHash<DWORD, QVector<ProcessEntry>> children;
    for (const ProcessEntry& entry : table) {
        if (entry.id != entry.parent && entry.id != 0)
            children[entry.parent].append(entry);
    }
    QHash<DWORD, quint64> started;
    const auto start_of = [&started](DWORD id) {
        auto it = started.find(id);
        if (it == started.end())
            it = started.insert(id, start_time(id));
        return *it;
    };
    QVector<ProcessEntry> found;
    QVector<ProcessEntry> pending;
    const auto add_children = [&](DWORD parent) {
        const quint64 parent_start = start_of(parent);
        for (const ProcessEntry& child : children.value(parent)) {
            const quint64 child_start = start_of(child.id);
            if (parent_start != 0 && child_start != 0 && child_start < parent_start)
                continue;  // the parent's number, reused
            pending.append(child);
        }
    };
    add_children(root);
    while (!pending.isEmpty()) {
        const ProcessEntry entry = pending.takeLast();
        found.append(entry);
        add_children(entry.id);
    }
    return found;
}

QString image_path(DWORD id)
{
    UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process)
        return QString();
    wchar_t buffer[32768];
    DWORD length = DWORD(std::size(buffer));
    if (!::QueryFullProcessImageNameW(process.get(), 0, buffer, &length))
        return QString();
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length)));
}

}  // namespace

int child_process_count(const QString& executable)
{
    const QString wanted = QDir::cleanPath(executable);
    int count = 0;
    for (const ProcessEntry& entry : descendants_of(::GetCurrentProcessId())) {
        const QString path = image_path(entry.id);
        if (path.isEmpty())
            continue;
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // File names on Windows are compared without regard to case.
        if (QString::compare(canonical.isEmpty() ? path : canonical, wanted, Qt::CaseInsensitive) == 0)
            ++count;
    }
    return count;
}

namespace {

std::function<void()>* g_termination_handler = nullptr;

// Called by the system on a thread of its own; the handler runs on the main thread.
BOOL WINAPI console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    if (QCoreApplication* application = QCoreApplication::instance()) {
        std::function<void()>* handler = g_termination_handler;
        QMetaObject::invokeMethod(
            application, [handler]() { (*handler)(); }, Qt::QueuedConnection);
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process once this returns (at the latest after its own time-out,
        // about 5 s): the main thread gets that time to close.
        ::Sleep(5000);
    }
    return TRUE;
}

}  // namespace

// Windows has no SIGTERM, SIGINT or SIGHUP. Their counterparts for a program with a console are
// the console's events: Ctrl+C and Ctrl+Break (SIGINT), the console closed (SIGHUP), the user
// logging off and the system shutting down (SIGTERM). A request to end a windowed program
// ("taskkill" without /F, the session ending) reaches its windows as a close, which Qt delivers
// to them itself.
void on_termination_request(std::function<void()> handler)
{
    if (!g_termination_handler) {
        // Never freed: the console's thread may call it until the process ends.
        g_termination_handler = new std::function<void()>(std::move(handler));
        ::SetConsoleCtrlHandler(console_event, TRUE);
    } else {
        *g_termination_handler = std::move(handler);
    }
}

namespace {

// The log capture of the process. On Windows the runtime writes its log lines with one WriteFile
// to the process's standard error handle (GetStdHandle(STD_ERROR_HANDLE)), and programs started
// with inherited standard handles write to the one they were given; the C library's `stderr`
// (descriptor 2), which the program's own lines and Qt's messages go through, keeps the handle
// it was given at start. So the log file only replaces the standard error handle. The file is
// opened for appending only: the system puts every write at the file's end, whole. A watcher
// thread looks at its size once in a while and sets a full file aside.
struct LogCapture {
    CRITICAL_SECTION lock;
    HANDLE stop = nullptr;     // an event: set to end the watcher
    HANDLE watcher = nullptr;  // the watcher thread
    HANDLE terminal = INVALID_HANDLE_VALUE;  // the original standard error
    HANDLE log = INVALID_HANDLE_VALUE;
    // The log replaced at the last turn. Another thread may have just read it as standard error
    // and not yet written: it is closed only at the next turn (or at release).
    HANDLE previous_log = INVALID_HANDLE_VALUE;
    QString path;
    qint64 max_bytes = 0;
    DWORD interval_ms = 1000;

    LogCapture() { ::InitializeCriticalSection(&lock); }
};

LogCapture& capture()
{
    static auto* instance = new LogCapture;  // never destroyed: it may be in use at exit
    return *instance;
}

void close_handle(HANDLE& handle)
{
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
        ::CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
}

// Readable by the user only (the pages' console output can tell what the user does), inherited by
// the programs started afterwards.
HANDLE open_log(const QString& path)
{
    OwnerOnly owner_only(true);
    // Appending only (every write lands at the end, whole); its size is read for the turn.
    return ::CreateFileW(native(path), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         &owner_only.attributes, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A full log file becomes `path`.1 (replacing the older one) and a new, empty one takes its
// place and that of standard error. False, with nothing changed, when that cannot be done.
bool set_aside(LogCapture& c)
{
    const QString older = c.path + QStringLiteral(".1");
    // The open log was opened with FILE_SHARE_DELETE, so it may be renamed while it is open.
    if (!::MoveFileExW(native(c.path), native(older), MOVEFILE_REPLACE_EXISTING))
        return false;
    const HANDLE fresh = open_log(c.path);
    if (fresh == INVALID_HANDLE_VALUE) {
        ::MoveFileExW(native(older), native(c.path), MOVEFILE_REPLACE_EXISTING);
        return false;
    }
    ::SetStdHandle(STD_ERROR_HANDLE, fresh);
    close_handle(c.previous_log);
    c.previous_log = c.log;
    c.log = fresh;
    return true;
}

DWORD WINAPI watch_log_size(void*)
{
    LogCapture& c = capture();
    while (::WaitForSingleObject(c.stop, c.interval_ms) == WAIT_TIMEOUT) {
        ::EnterCriticalSection(&c.lock);
        LARGE_INTEGER size{};
        if (::GetFileSizeEx(c.log, &size) && size.QuadPart >= c.max_bytes)
            set_aside(c);
        ::LeaveCriticalSection(&c.lock);
    }
    return 0;
}

}  // namespace

bool capture_runtime_log(const QString& log_path, qint64 max_log_bytes, std::chrono::milliseconds size_check_interval)
{
    LogCapture& c = capture();
    ::EnterCriticalSection(&c.lock);
    const auto done = [&c](bool result) {
        ::LeaveCriticalSection(&c.lock);
        return result;
    };
    if (c.log != INVALID_HANDLE_VALUE)
        return done(true);
    const QString path = native_path(log_path);
    const HANDLE log = open_log(path);
    if (log == INVALID_HANDLE_VALUE)
        return done(false);
    c.stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!c.stop) {
        ::CloseHandle(log);
        return done(false);
    }
    c.terminal = ::GetStdHandle(STD_ERROR_HANDLE);
    c.log = log;
    c.path = path;
    c.max_bytes = max_log_bytes;
    c.interval_ms = DWORD(qMax<qint64>(1, size_check_interval.count()));
    ::SetStdHandle(STD_ERROR_HANDLE, log);
    c.watcher = ::CreateThread(nullptr, 0, watch_log_size, nullptr, 0, nullptr);
    if (!c.watcher) {
        ::SetStdHandle(STD_ERROR_HANDLE, c.terminal);
        close_handle(c.log);
        ::CloseHandle(c.stop);
        c.stop = nullptr;
        return done(false);
    }
    return done(true);
}

void write_standard_error(const QByteArray& line)
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line.constData(), DWORD(line.size()), &written, nullptr);
}

void release_runtime_log()
{
    LogCapture& c = capture();
    ::EnterCriticalSection(&c.lock);
    if (c.log == INVALID_HANDLE_VALUE) {
        ::LeaveCriticalSection(&c.lock);
        return;
    }
    const HANDLE watcher = c.watcher;
    ::SetEvent(c.stop);
    ::LeaveCriticalSection(&c.lock);
    ::WaitForSingleObject(watcher, INFINITE);
    ::EnterCriticalSection(&c.lock);
    ::CloseHandle(watcher);
    ::CloseHandle(c.stop);
    c.watcher = nullptr;
    c.stop = nullptr;
    ::SetStdHandle(STD_ERROR_HANDLE, c.terminal);
    close_handle(c.previous_log);
    close_handle(c.log);
    c.terminal = INVALID_HANDLE_VALUE;
    ::LeaveCriticalSection(&c.lock);
}

// The system draws the frame of a window in this process from the window's styles, which it has
// from its creation: the frame is the non-client area those styles give at the window's DPI.
std::optional<QMargins> frame_before_first_show(QWindow* window, int timeout_ms)
{
    Q_UNUSED(timeout_ms)  // nothing to wait for: no other process is asked
    if (!window || !window->handle())
        return std::nullopt;
    const HWND hwnd = reinterpret_cast<HWND>(window->winId());
    if (!::IsWindow(hwnd))
        return window->frameMargins();
    const DWORD style = DWORD(::GetWindowLongPtrW(hwnd, GWL_STYLE));
    const DWORD extended_style = DWORD(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    RECT rect{0, 0, 0, 0};
    const UINT dpi = ::GetDpiForWindow(hwnd);
    const BOOL has_menu = ::GetMenu(hwnd) != nullptr;
    if (!(dpi ? ::AdjustWindowRectExForDpi(&rect, style, has_menu, extended_style, dpi)
              : ::AdjustWindowRectEx(&rect, style, has_menu, extended_style)))
        return std::nullopt;
    const QMargins frame(-rect.left, -rect.top, rect.right, rect.bottom);
    if (frame.isNull())
        return QMargins();
    // The system counts device pixels.
    const qreal ratio = window->devicePixelRatio();
    return QMargins(qRound(frame.left() / ratio), qRound(frame.top() / ratio), qRound(frame.right() / ratio),
                    qRound(frame.bottom() / ratio));
}

namespace {

// The working set of a process; -1 when it cannot be read.
qint64 working_set(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(process, &counters, sizeof counters))
        return -1;
    return qint64(counters.WorkingSetSize);
}

}  // namespace

quint64 process_tree_resident_bytes(const QStringList& other_executables)
{
    QStringList names{QFileInfo(executable_path()).fileName()};
    for (const QString& executable : other_executables)
        names << QFileInfo(executable).fileName();
    names.removeAll(QString());

    quint64 total = quint64(qMax<qint64>(0, working_set(::GetCurrentProcess())));
    for (const ProcessEntry& entry : descendants_of(::GetCurrentProcessId())) {
        if (entry.file_name.isEmpty() || !names.contains(entry.file_name, Qt::CaseInsensitive))
            continue;
        UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.id));
        const qint64 bytes = process ? working_set(process.get()) : -1;
        if (bytes > 0)
            total += quint64(bytes);
    }
    return total;
}

PhysicalMemory physical_memory()
{
    PhysicalMemory memory;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return memory;
    memory.total_bytes = status.ullTotalPhys;
    memory.available_bytes = status.ullAvailPhys;
    memory.load_percent = int(status.dwMemoryLoad);
    return memory;
}

// A file in memory on Windows is a section backed by the paging file: its handle is the number
// handed to the next program. A section has no size of its own (it is rounded up to whole
// pages), so its first 8 bytes hold the length of the contents that follow.
int memory_file(const QByteArray& contents)
{
    const quint64 size = sizeof(quint64) + quint64(contents.size());
    // Not inheritable yet: exec_program hands this one handle on alone.
    HANDLE section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32),
                                          DWORD(size & 0xFFFFFFFFu), nullptr);
    if (!section)
        return -1;
    void* view = ::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, SIZE_T(size));
    if (!view) {
        ::CloseHandle(section);
        return -1;
    }
    const quint64 length = quint64(contents.size());
    std::memcpy(view, &length, sizeof length);
    std::memcpy(static_cast<char*>(view) + sizeof length, contents.constData(), size_t(contents.size()));
    ::UnmapViewOfFile(view);
    // Handles are 32-bit values for exactly this purpose: handing them between processes.
    return int(reinterpret_cast<intptr_t>(section));
}

bool read_memory_file(int fd, QByteArray& contents, qint64 max_bytes)
{
    contents.clear();
    if (fd <= 0)
        return false;
    const HANDLE section = reinterpret_cast<HANDLE>(intptr_t(fd));
    DWORD flags = 0;
    if (!::GetHandleInformation(section, &flags))
        return false;  // no handle of this process
    // Only a section maps: a console, a pipe or a file given by mistake fails here and never
    // blocks.
    const void* view = ::MapViewOfFile(section, FILE_MAP_READ, 0, 0, 0);
    if (!view) {
        ::CloseHandle(section);
        return false;
    }
    MEMORY_BASIC_INFORMATION region{};
    const SIZE_T mapped = ::VirtualQuery(view, &region, sizeof region) ? region.RegionSize : 0;
    quint64 length = 0;
    bool read = false;
    if (mapped >= sizeof length) {
        std::memcpy(&length, view, sizeof length);
        if (length <= quint64(max_bytes) && length <= mapped - sizeof length) {
            contents = QByteArray(static_cast<const char*>(view) + sizeof length, qsizetype(length));
            read = true;
        }
    }
    ::UnmapViewOfFile(view);
    ::CloseHandle(section);
    return read;
}

void close_memory_file(int fd)
{
    if (fd > 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(intptr_t(fd)));
}

// Windows has no SIGTERM for a process without windows, and the runtime's sub-processes have
// none: they are given `timeout_ms` to end by themselves (they do once the browser process's
// end of their channel closes) and then terminated.
void end_child_processes(int timeout_ms)
{
    std::vector<UniqueHandle> children;
    for (const ProcessEntry& entry : descendants_of(::GetCurrentProcessId())) {
        if (entry.parent != ::GetCurrentProcessId())
            continue;
        UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, entry.id));
        if (process)
            children.push_back(std::move(process));
    }
    const ULONGLONG deadline = ::GetTickCount64() + ULONGLONG(qMax(0, timeout_ms));
    for (const UniqueHandle& child : children) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left = now < deadline ? DWORD(deadline - now) : 0;
        if (::WaitForSingleObject(child.get(), left) == WAIT_TIMEOUT) {
            ::TerminateProcess(child.get(), 1);
            ::WaitForSingleObject(child.get(), INFINITE);
        }
    }
}

namespace {

// One argument as the C runtime's command-line parser reads it back: in quotes when it has
// blanks or quotes or is empty, with a quote's preceding backslashes doubled.
QString quoted_argument(const QString& argument)
{
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[ \\t\\n\\v\"]"))))
        return argument;
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted += QString(backslashes * 2 + 1, QLatin1Char('\\'));
        else
            quoted += QString(backslashes, QLatin1Char('\\'));
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

}  // namespace

// Windows cannot replace a running process with another program. The nearest thing: the folder
// lock is let go, `program` starts as a new process (another process number) with the same
// environment and standard handles, inheriting `keep_fd` and no other handle, and this process
// then ends at once with status 0, without running anything more of its own (as an exec would
// not). Returns only when the program cannot be started, with the reason.
QString exec_program(const QString& program, const QStringList& arguments, int keep_fd)
{
    QString command_line = quoted_argument(QDir::toNativeSeparators(program));
    for (const QString& argument : arguments)
        command_line += QLatin1Char(' ') + quoted_argument(argument);
    std::vector<wchar_t> command(size_t(command_line.size()) + 1, L'\0');
    command_line.toWCharArray(command.data());

    // The handles the new program inherits, and no others.
    std::vector<HANDLE> inherited;
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = ::GetStdHandle(which);
        // Standard output and error are often one handle: the list names each once.
        if (handle && handle != INVALID_HANDLE_VALUE
            && std::find(inherited.begin(), inherited.end(), handle) == inherited.end()
            && ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
            inherited.push_back(handle);
    }
    if (keep_fd > 0) {
        const HANDLE kept = reinterpret_cast<HANDLE>(intptr_t(keep_fd));
        if (!::SetHandleInformation(kept, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
            return system_error(::GetLastError());
        inherited.push_back(kept);
    }
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<char> list_storage(list_size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_storage.data());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size))
        return system_error(::GetLastError());
    const bool listed = inherited.empty()
        || ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                       inherited.size() * sizeof(HANDLE), nullptr, nullptr);
    if (!listed) {
        const DWORD code = ::GetLastError();
        ::DeleteProcThreadAttributeList(attributes);
        return system_error(code);
    }

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.StartupInfo.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.StartupInfo.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    startup.lpAttributeList = attributes;

    // The next copy takes the folder's lock itself.
    const HANDLE lock = g_folder_lock;
    g_folder_lock = INVALID_HANDLE_VALUE;
    if (lock != INVALID_HANDLE_VALUE)
        ::CloseHandle(lock);

    PROCESS_INFORMATION started{};
    const std::wstring program_path = QDir::toNativeSeparators(program).toStdWString();
    const BOOL ok = ::CreateProcessW(program_path.c_str(), command.data(), nullptr, nullptr, !inherited.empty(),
                                     EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &startup.StartupInfo, &started);
    const DWORD code = ::GetLastError();
    ::DeleteProcThreadAttributeList(attributes);
    if (!ok) {
        // This copy goes on: it takes its lock again.
        if (lock != INVALID_HANDLE_VALUE && g_folder_lock_path) {
            QString ignored;
            lock_for_process_life(*g_folder_lock_path, ignored);
        }
        return system_error(code);
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    std::fflush(nullptr);
    ::ExitProcess(0);
}

}  // namespace rx42::os
