/*
 * Turns connection settings into bytes led by a fixed marker and back again. Decoding rejects
 * anything short, anything with trailing bytes and anything that fails
 * connection_settings_problem. A restart request is kept in one process-wide optional behind a
 * mutex. restart_program copies that request, writes its encoded bytes to a memory file and
 * replaces the process, putting the file's number in the fd switch. On the new start,
 * take_connection_handover removes that switch from argv, reads the file and decodes it.
 * request_restart must come before restart_program; without it restart_program only returns a
 * message.
 */
#include "platform/network/connection_handover.h"

#include "platform/os/os.h"

#include <QDataStream>
#include <QIODevice>

#include <mutex>

namespace rx42 {

namespace {

// Written first and compared first on decoding, so bytes of any other layout fail before a field
// is read.
constexpr char kMagic[] = "rx42 connection settings 1";
// The size limit given to os::read_memory_file for a hand-over, 4 MiB.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

// Function-local statics are built on first use, so the lock and the request exist whenever any of
// the restart functions runs.
std::mutex& restart_lock()
{
    static std::mutex lock;
    return lock;
}

std::optional<ConnectionSettings>& restart_settings()
{
    static std::optional<ConnectionSettings> settings;
    return settings;
}

}  // namespace

QByteArray encode_connection_settings(const ConnectionSettings& s)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pinning the stream version keeps encode and decode on the same serialization of QString and
    // QStringList.
    out.setVersion(QDataStream::Qt_6_0);
    // This field order is the layout; decode reads the same fields in the same order, so a field
    // added here must be added there too.
    out << QByteArray(kMagic) << qint32(s.proxy_type) << qint32(s.proxy_scheme) << s.proxy_server << qint32(s.proxy_port)
        << s.proxy_username << s.proxy_password << s.proxy_script_url << s.proxy_bypass_list
        << qint32(ConnectionSettings::kRuntimeConnectionsPerProxy) << s.custom_header_name << s.custom_header_value;
    return bytes;
}

std::optional<ConnectionSettings> decode_connection_settings(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray magic;
    in >> magic;
    // A short or empty input leaves the stream's status not Ok, so it fails here.
    if (in.status() != QDataStream::Ok || magic != kMagic)
        return std::nullopt;
    ConnectionSettings s;
    // The connection count has its place in the layout but is no setting (connection_settings.h).
    qint32 type = 0, scheme = 0, port = 0, connections = 0;
    in >> type >> scheme >> s.proxy_server >> port >> s.proxy_username >> s.proxy_password >> s.proxy_script_url
        >> s.proxy_bypass_list >> connections >> s.custom_header_name >> s.custom_header_value;
    // Rejects truncated input, and with atEnd also input longer than the layout.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    // The integers reach the settings only after the whole stream has read cleanly; their ranges
    // are checked next.
    s.proxy_type = type;
    s.proxy_scheme = scheme;
    s.proxy_port = port;
    // What a user could not type is not taken from a hand-over either.
    if (!connection_settings_problem(s).isEmpty())
        return std::nullopt;
    return s;
}

std::optional<ConnectionSettings> take_connection_handover(int& argc, char** argv, QString& error)
{
    error.clear();
    std::optional<ConnectionSettings> settings;
    const QByteArray prefix(kConnectionFdSwitch);
    int kept = 0;
    // Compacts argv in place: argv[0] always stays, every fd switch is removed. For example {prog,
    // --a, --rx42-connection-fd=5, --b} becomes {prog, --a, --b} with argc 3.
    for (int i = 0; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (i == 0 || !argument.startsWith(prefix)) {
            argv[kept++] = argv[i];
            continue;
        }
        bool number = false;
        // A text such as "x" after the prefix fails the number check; the switch is dropped either
        // way.
        const int fd = argument.mid(prefix.size()).toInt(&number);
        QByteArray bytes;
        if (!number || !os::read_memory_file(fd, bytes, kMaxBytes)) {
            error = QStringLiteral("The connection settings handed over cannot be read; the defaults are used.");
            continue;
        }
        // With several switches, a later decode replaces this result, while a later unreadable one
        // only sets error.
        settings = decode_connection_settings(bytes);
        if (!settings)
            error = QStringLiteral("The connection settings handed over are damaged; the defaults are used.");
    }
    // Keeps the shortened argv terminated by a null pointer.
    if (kept < argc)
        argv[kept] = nullptr;
    argc = kept;
    return settings;
}

void request_restart(const ConnectionSettings& settings)
{
    std::lock_guard<std::mutex> guard(restart_lock());
    restart_settings() = settings;
}

bool restart_requested()
{
    std::lock_guard<std::mutex> guard(restart_lock());
    return restart_settings().has_value();
}

void cancel_restart()
{
    std::lock_guard<std::mutex> guard(restart_lock());
    restart_settings().reset();
}

std::optional<ConnectionSettings> requested_restart_settings()
{
    std::lock_guard<std::mutex> guard(restart_lock());
    return restart_settings();
}

QString restart_program(const QString& program, const QStringList& arguments)
{
    // A copy taken under the lock, so the rest runs without holding it.
    const std::optional<ConnectionSettings> settings = requested_restart_settings();
    if (!settings)
        return QStringLiteral("No restart was asked for.");
    const int fd = os::memory_file(encode_connection_settings(*settings));
    if (fd < 0)
        return QStringLiteral("The connection settings cannot be handed over.");
    QStringList with_settings;
    // Earlier fd switches are dropped, so the new command line carries exactly one.
    for (const QString& argument : arguments) {
        if (!argument.startsWith(QLatin1String(kConnectionFdSwitch)))
            with_settings << argument;
    }
    with_settings << QLatin1String(kConnectionFdSwitch) + QString::number(fd);
    // Standard error goes back to the terminal the program was started from: the new program
    // captures the runtime's log itself.
    os::release_runtime_log();
    // The runtime's sub-processes that linger after its shutdown end now; once the process is
    // replaced nobody would collect them.
    os::end_child_processes(2000);
    const QString error = os::exec_program(program, with_settings, fd);
    // Reached only when the exec failed, so the memory file is closed here.
    os::close_memory_file(fd);
    return error;
}

}  // namespace rx42
