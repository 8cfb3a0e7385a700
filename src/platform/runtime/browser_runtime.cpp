#include "platform/runtime/browser_runtime.h"

#include "platform/browser/frame_reports.h"
#include "platform/browser/local_documents.h"
#include "platform/os/os.h"
#include "platform/network/proxy_configuration.h"
#include "platform/shell/qt_dialogs.h"
#include "platform/runtime/sub_process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <QtWebEngineCore/qtwebenginecoreversion.h>

#include <cstdio>
#include <cstring>
#include <mutex>


namespace rx42 {

namespace {

QString executable_folder()
{
    return QFileInfo(os::executable_path()).absolutePath();
}

QString beside_executable(const QString& path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(executable_folder() + QLatin1Char('/') + path);
}

// The runtime's switches that open its remote debugging endpoint (--remote-debugging-port,
// --remote-debugging-pipe, ...), however they are spelled: the runtime takes "-" as well as "--"
// before a switch, and a Windows build takes switches in any case.
bool is_remote_debugging_switch(const QString& arg)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*--?remote-debugging"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(arg).hasMatch();
}

// A switch without "=" may be followed by its value as an argument of its own.
bool takes_separate_value(const QString& arg, const QString& next)
{
    return !arg.contains(QLatin1Char('=')) && !next.trimmed().startsWith(QLatin1Char('-'));
}

const char* severity_name(BrowserRuntime::LogSeverity severity)
{
    switch (severity) {
    case BrowserRuntime::LOGSEVERITY_VERBOSE: return "VERBOSE1";
    case BrowserRuntime::LOGSEVERITY_WARNING: return "WARNING";
    case BrowserRuntime::LOGSEVERITY_ERROR: return "ERROR";
    case BrowserRuntime::LOGSEVERITY_FATAL: return "FATAL";
    default: return "INFO";
    }
}

// LOGSEVERITY_DEFAULT means information and above, like the runtime's own default.
int effective_level(BrowserRuntime::LogSeverity severity)
{
    return severity == BrowserRuntime::LOGSEVERITY_DEFAULT ? BrowserRuntime::LOGSEVERITY_INFO : int(severity);
}

void release_log_at_exit()
{
    os::release_runtime_log();
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The cache folder holds the sites' cookies: for this user only, whatever the umask. A folder
// left open to others by an earlier version is closed again.
bool make_private_folder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !QDir().mkpath(info.absolutePath()))
        return false;
    if (!info.exists() && !QDir().mkdir(path, kOwnerOnly | QFileDevice::ExeOwner))
        return false;
    if (!QFileInfo(path).isDir())
        return false;
    return QFile::setPermissions(path, kOwnerOnly | QFileDevice::ExeOwner);
}

QByteArray log_line(BrowserRuntime::LogSeverity severity, const QString& source, const QString& text)
{
    const QDateTime now = QDateTime::currentDateTime();
    return QStringLiteral("[%1:%2:%3:%4:%5] %6\n")
        .arg(os::current_process_id())
        .arg(os::current_thread_id())
        .arg(now.toString(QStringLiteral("MMdd/HHmmss.zzz000")), QLatin1String(severity_name(severity)), source, text)
        .toUtf8();
}

BrowserRuntime::LogSeverity qt_message_severity(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return BrowserRuntime::LOGSEVERITY_VERBOSE;
    case QtInfoMsg: return BrowserRuntime::LOGSEVERITY_INFO;
    case QtWarningMsg: return BrowserRuntime::LOGSEVERITY_WARNING;
    case QtCriticalMsg: return BrowserRuntime::LOGSEVERITY_ERROR;
    case QtFatalMsg: return BrowserRuntime::LOGSEVERITY_FATAL;
    }
    return BrowserRuntime::LOGSEVERITY_WARNING;
}

// Where Qt's messages go (see BrowserRuntime::route_qt_messages).
struct QtMessageRoute {
    enum class Mode { terminal, held, log };
    // A message that came before the runtime's log began.
    struct Held {
        QtMsgType type;
        QByteArray category;
        QString text;
        QByteArray line;  // its log line, stamped when it came
    };
    static constexpr int kMaxHeld = 200;

    std::recursive_mutex lock;
    Mode mode = Mode::terminal;
    BrowserRuntime::LogSeverity level = BrowserRuntime::LOGSEVERITY_INFO;
    bool verbose = false;
    QtMessageHandler default_handler = nullptr;
    QVector<Held> held;

    void to_terminal(QtMsgType type, const char* category, const QString& text) const
    {
        QMessageLogContext context(nullptr, 0, nullptr, category);
        default_handler(type, context, text);
    }

    // Standard error is the log file: one write, the message whole.
    void to_log(QtMsgType type, const QByteArray& line) const
    {
        if (effective_level(qt_message_severity(type)) < effective_level(level))
            return;
        os::write_standard_error(line);
    }

    // The messages held so far go where the next ones will go.
    void release_held()
    {
        for (const Held& h : held) {
            if (mode == Mode::log)
                to_log(h.type, h.line);
            else if (!verbose && qt_message_severity(h.type) < BrowserRuntime::LOGSEVERITY_ERROR)
                to_terminal(h.type, h.category.constData(), h.text);
        }
        held.clear();
    }
};

QtMessageRoute& qt_message_route()
{
    static auto* route = new QtMessageRoute;  // never destroyed: messages may come at exit
    return *route;
}

void qt_message(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QtMessageRoute& route = qt_message_route();
    std::lock_guard<std::recursive_mutex> guard(route.lock);
    const BrowserRuntime::LogSeverity severity = qt_message_severity(type);
    const bool error = severity >= BrowserRuntime::LOGSEVERITY_ERROR;
    if (route.mode == QtMessageRoute::Mode::terminal) {
        route.default_handler(type, context, text);
        return;
    }
    // Errors, and everything when asked to be verbose, reach the terminal at once, as well as
    // the log.
    if (error || route.verbose)
        route.default_handler(type, context, text);
    const QString source = context.category && std::strcmp(context.category, "default") != 0
        ? QString::fromLatin1(context.category)
        : QStringLiteral("qt");
    const QByteArray line = log_line(severity, source, text);
    if (route.mode == QtMessageRoute::Mode::log)
        route.to_log(type, line);
    else if (route.held.size() < QtMessageRoute::kMaxHeld)
        route.held.append({type, QByteArray(context.category), text, line});
}

// Leaves the holding of Qt's messages: into the log from now on (at `level`), or to the terminal.
void end_holding_qt_messages(bool to_log, BrowserRuntime::LogSeverity level)
{
    QtMessageRoute& route = qt_message_route();
    std::lock_guard<std::recursive_mutex> guard(route.lock);
    if (route.mode != QtMessageRoute::Mode::held)
        return;
    route.mode = to_log ? QtMessageRoute::Mode::log : QtMessageRoute::Mode::terminal;
    route.level = level;
    route.release_held();
}

}  // namespace

void BrowserRuntime::route_qt_messages()
{
    QtMessageRoute& route = qt_message_route();
    std::lock_guard<std::recursive_mutex> guard(route.lock);
    if (route.default_handler)
        return;
    const QByteArray verbose = qgetenv("RX42_VERBOSE");
    route.verbose = !verbose.isEmpty() && verbose != "0";
    route.mode = QtMessageRoute::Mode::held;
    route.default_handler = qInstallMessageHandler(qt_message);
}

BrowserRuntime::BrowserRuntime(Dialogs* dialogs)
    : dialogs_(dialogs)
{
    if (!dialogs_) {
        own_dialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = own_dialogs_.get();
    }
}

BrowserRuntime::~BrowserRuntime()
{
    // Pages are gone by now (the windows were destroyed first); the profile goes before the
    // QApplication.
    proxy_configuration_.reset();
    delete profile_;
    profile_ = nullptr;
    if (qt_messages_routed_) {
        QtMessageRoute& route = qt_message_route();
        std::lock_guard<std::recursive_mutex> guard(route.lock);
        route.mode = QtMessageRoute::Mode::terminal;
    }
}

QString BrowserRuntime::log_file_path() const
{
    return beside_executable(log_file_);
}

QString BrowserRuntime::cache_path() const
{
    return beside_executable(cache_);
}

QStringList BrowserRuntime::runtime_switches() const
{
    QStringList switches{QStringLiteral("--disable-gpu"), QStringLiteral("--disable-gpu-compositing")};
    if (log_severity_ != LOGSEVERITY_DISABLE && !log_file_.isEmpty()) {
        // The runtime's levels: 0 information, 1 warning, 2 error, 3 fatal.
        const int level = effective_level(log_severity_);
        switches << QStringLiteral("--enable-logging")
                 << QStringLiteral("--log-level=%1").arg(qBound(0, level - LOGSEVERITY_INFO, 3));
        if (level == LOGSEVERITY_VERBOSE)
            switches << QStringLiteral("--v=1");
    }
    if (!webrtc_policy_.isEmpty())
        switches << QStringLiteral("--force-webrtc-ip-handling-policy=%1").arg(webrtc_policy_);
    const ProxyPlan proxy = proxy_plan(connection_settings_);
    if (proxy.route == ProxyPlan::start_up)
        switches << proxy.switches;
    return switches;
}

QString BrowserRuntime::resources_path()
{
    const QString forced = qEnvironmentVariable("QTWEBENGINE_RESOURCES_PATH");
    if (!forced.isEmpty())
        return forced;
    return QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources");
}

bool BrowserRuntime::is_sub_process(int argc, char** argv)
{
    return sub_process::requested(argc, argv);
}

int BrowserRuntime::run_sub_process(int argc, char** argv)
{
    return sub_process::run(argc, argv);
}

void BrowserRuntime::remove_remote_debugging_switches(int& argc, char** argv)
{
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (i > 0 && is_remote_debugging_switch(arg)) {
            if (i + 1 < argc && takes_separate_value(arg, QString::fromLocal8Bit(argv[i + 1])))
                ++i;
            continue;
        }
        argv[kept++] = argv[i];
    }
    if (kept < argc)
        argv[kept] = nullptr;
    argc = kept;
}

bool BrowserRuntime::verify_runtime_files(QString& problem) const
{
    const QString resources = resources_path();
    for (const char* file : {"qtwebengine_resources.pak", "qtwebengine_devtools_resources.pak"}) {
        const QString path = resources + QLatin1Char('/') + QLatin1String(file);
        if (!QFileInfo::exists(path)) {
            problem = QStringLiteral("The browser runtime file %1 is missing.").arg(QDir::toNativeSeparators(path));
            return false;
        }
    }
    // The library loaded must be the one the program was built with.
    const QString expected = QStringLiteral(QTWEBENGINECORE_VERSION_STR).section(QLatin1Char('.'), 0, 1);
    const QString loaded = QString::fromLatin1(qWebEngineVersion()).section(QLatin1Char('.'), 0, 1);
    if (loaded != expected) {
        problem = QStringLiteral("The browser runtime library has version %1; this program needs %2.")
                      .arg(QString::fromLatin1(qWebEngineVersion()), QStringLiteral(QTWEBENGINECORE_VERSION_STR));
        return false;
    }
    return true;
}

void BrowserRuntime::configure_environment()
{
    // Every sub-process of the runtime is this executable (see is_sub_process).
    qputenv("QTWEBENGINEPROCESS_PATH", QFile::encodeName(os::executable_path()));
    // Never the remote debugging endpoint.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    // The runtime refuses to sandbox its sub-processes under root; there it runs without.
    if (os::running_as_root())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The proxy comes from the connection settings only.
    QStringList flags;
    for (const QString& flag : without_remote_debugging(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"))) {
        if (!is_proxy_switch(flag))
            flags << flag;
    }
    // A restarted program inherits the flags of the one before: each switch once.
    for (const QString& flag : runtime_switches()) {
        if (!flags.contains(flag))
            flags << flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(QLatin1Char(' ')).toLocal8Bit());
}

QStringList BrowserRuntime::without_remote_debugging(const QString& chromium_flags)
{
    // Split as the runtime splits the variable: at every blank.
    const QStringList given = chromium_flags.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList flags;
    for (int i = 0; i < given.size(); ++i) {
        if (is_remote_debugging_switch(given.at(i))) {
            if (i + 1 < given.size() && takes_separate_value(given.at(i), given.at(i + 1)))
                ++i;
            continue;
        }
        flags << given.at(i);
    }
    return flags;
}

bool BrowserRuntime::start_main_process()
{
    if (profile_)
        return true;
    Q_ASSERT_X(QCoreApplication::instance(), "BrowserRuntime::start_main_process", "needs the QApplication");
    // Qt's messages held until now go to the terminal unless the log begins below.
    struct HeldMessagesToTerminal {
        ~HeldMessagesToTerminal() { end_holding_qt_messages(false, LOGSEVERITY_DISABLE); }
    } held_messages_to_terminal;
    QString problem;
    if (!verify_runtime_files(problem)) {
        fail(problem);
        return false;
    }
    configure_environment();
    if (log_severity_ != LOGSEVERITY_DISABLE && !log_file_.isEmpty()) {
        // Qt WebEngine writes the runtime's log to standard error; its lines go to the log file.
        if (os::capture_runtime_log(log_file_path())) {
            qAddPostRoutine(release_log_at_exit);
            if (!first_log_line_.isEmpty())
                write_log(LOGSEVERITY_INFO, first_log_line_);
            end_holding_qt_messages(true, log_severity_);
            qt_messages_routed_ = true;
        }
    }
    FrameReportHandler::register_scheme();
    LocalDocumentHandler::register_scheme();
    const ProxyPlan proxy = proxy_plan(connection_settings_);
    ProxyConfiguration::select(proxy);

    profile_ = new QWebEngineProfile(QStringLiteral("rx42"));
    const QString cache = cache_path();
    if (!cache.isEmpty()) {
        if (!make_private_folder(cache)) {
            delete profile_;
            profile_ = nullptr;
            fail(QStringLiteral("The cache folder %1 cannot be created.").arg(QDir::toNativeSeparators(cache)));
            return false;
        }
        profile_->setPersistentStoragePath(cache);
        profile_->setCachePath(cache);
    }
    // A page from a file: address reads no other local file (fetch, XHR, frames) and nothing
    // remote, as in desktop Chromium, where every file is an origin of its own; Qt WebEngine's
    // own default lets it read the whole disk. Qt WebEngine then loads no file: pictures, styles
    // or scripts into it either (desktop Chromium would load those of its own folder).
    profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Printed pages leave out backgrounds, as the runtime prints by default.
    profile_->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, false);
    frame_reports_ = std::make_unique<FrameReportHandler>();
    profile_->installUrlSchemeHandler(FrameReportHandler::kScheme, frame_reports_.get());
    local_documents_ = std::make_unique<LocalDocumentHandler>();
    profile_->installUrlSchemeHandler(LocalDocumentHandler::kScheme, local_documents_.get());
    proxy_configuration_ = std::make_unique<ProxyConfiguration>(
        profile_, proxy.route == ProxyPlan::start_up ? proxy.switches : QStringList());
    return true;
}

void BrowserRuntime::fail(const QString& problem)
{
    dialogs_->message_box(problem);
}

void BrowserRuntime::write_log(LogSeverity severity, const QString& text)
{
    if (log_severity_ == LOGSEVERITY_DISABLE || log_file_.isEmpty())
        return;
    if (effective_level(severity) < effective_level(log_severity_))
        return;
    const QByteArray line = log_line(severity, QStringLiteral("rx42"), text);
    std::lock_guard<std::mutex> guard(log_lock_);
    QFile file(log_file_path());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly))
        file.write(line);
}

}  // namespace rx42
