// The program itself, started as a separate process from a copy in a folder of its own, on a
// display with a window manager: its two roles, where its files go, and a clean end through the
// closing protocol.
//
// What each process does to the folder of the executable is seen through inotify: the kernel
// reports every open of the settings file, whoever opens it and however briefly.

#include "desktop.h"
#include "platform/os/os.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/inotify.h>
#include <unistd.h>

namespace desktop = rx42::testing::desktop;

namespace {

// The names of the files opened and created in one folder (not in its sub-folders) since the
// watch began.
class FolderWatch {
public:
    explicit FolderWatch(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0 && ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN | IN_CREATE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderWatch()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool valid() const { return fd_ >= 0; }

    // Takes what the kernel has reported so far; call it often enough that its queue does not
    // overflow (an overflow is recorded as the name "<overflow>").
    void collect()
    {
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (event->mask & IN_Q_OVERFLOW)
                    opened << QStringLiteral("<overflow>");
                else if (!name.isEmpty() && (event->mask & IN_OPEN))
                    opened << name;
                else if (!name.isEmpty() && (event->mask & IN_CREATE))
                    created << name;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    QStringList opened;
    QStringList created;

private:
    int fd_;
};

// The process has a handler of its own for `signal` (SigCgt of /proc/<pid>/status).
bool catches_signal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

}  // namespace

class AppRolesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void renderer_role_leaves_the_settings_alone_and_opens_no_window();
    void browser_process_keeps_its_files_beside_itself_and_ends_cleanly();
    void window_does_not_start_without_its_lock();

private:
    QTemporaryDir folder_;
    QString program_;
    QString settings_;
    QByteArray settings_contents_;
};

void AppRolesTest::initTestCase()
{
    QVERIFY2(desktop::available(), "run through tests/support/with_openbox.sh");
    QVERIFY(folder_.isValid());
    program_ = folder_.filePath(QStringLiteral("bin/rx42"));
    settings_ = folder_.filePath(QStringLiteral("bin/rx42.ini"));
    QVERIFY(QDir().mkpath(folder_.filePath(QStringLiteral("bin"))));
    QVERIFY(QFile::copy(QStringLiteral(RX42_EXECUTABLE), program_));
    program_ = QFileInfo(program_).canonicalFilePath();
    // A settings file the browser process reads when it makes its window.
    settings_contents_ = "[VelkoBrowserFrm]\r\ntop=100\r\nleft=100\r\nHeight=600\r\nWidth=800\r\n"
                         "[control]\r\nse_buy=700\r\n";
}

void AppRolesTest::init()
{
    QFile file(settings_);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(settings_contents_), settings_contents_.size());
}

// Started by the runtime as its renderer, the program does the runtime's work only: it never
// opens the settings file, makes no window and leaves no file of the browser process, and it
// ends by itself when the runtime's work ends (on its own, without a browser process to serve,
// the runtime's renderer gives up at once).
void AppRolesTest::renderer_role_leaves_the_settings_alone_and_opens_no_window()
{
    const QDir bin(QFileInfo(program_).absolutePath());
    FolderWatch watch(bin.path());
    QVERIFY(watch.valid());
    QProcess process;
    process.setWorkingDirectory(folder_.path());
    process.start(program_, {QStringLiteral("--type=renderer")});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    // Watched until it ends by itself; one that took the browser process's role would not.
    QSet<qint64> with_windows;
    QElapsedTimer clock;
    clock.start();
    const auto went_wrong = [&] {
        return with_windows.contains(pid) || watch.opened.contains(QStringLiteral("rx42.ini"));
    };
    while (process.state() != QProcess::NotRunning && clock.elapsed() < 60000 && !went_wrong()) {
        with_windows |= desktop::processes_with_windows();
        watch.collect();
        process.waitForFinished(20);
    }
    watch.collect();
    QVERIFY(!with_windows.contains(pid));
    QVERIFY2(!watch.opened.contains(QStringLiteral("rx42.ini")), qPrintable(watch.opened.join(u' ')));
    QVERIFY2(!watch.opened.contains(QStringLiteral("<overflow>")), "inotify queue overflow");
    QCOMPARE(process.state(), QProcess::NotRunning);
    for (const char* file : {"debug.log", "cache"})
        QVERIFY2(!watch.created.contains(QLatin1String(file)), file);
    QFile settings(settings_);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settings_contents_);
}

// The browser process, by contrast, reads the settings file and owns the only window among the
// program's processes; its files go beside the executable whatever the working folder.
void AppRolesTest::browser_process_keeps_its_files_beside_itself_and_ends_cleanly()
{
    QTemporaryDir elsewhere;
    const QDir bin(QFileInfo(program_).absolutePath());
    FolderWatch watch(bin.path());
    QVERIFY(watch.valid());
    QProcess process;
    process.setWorkingDirectory(elsewhere.path());
    process.start(program_, {QStringLiteral("--remote-debugging-port=39223")});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    // The browser runs when the runtime's sub-processes, this same program, run below it, and
    // the window is up.
    QVERIFY(QTest::qWaitFor(
        [&] {
            watch.collect();
            return rx42::os::child_process_count(program_) >= 2 && desktop::processes_with_windows().contains(pid);
        },
        60000));
    QTRY_VERIFY(bin.exists(QStringLiteral("cache")));
    QVERIFY(bin.exists(QStringLiteral("debug.log")));
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    watch.collect();
    QVERIFY2(watch.opened.contains(QStringLiteral("rx42.ini")), qPrintable(watch.opened.join(u' ')));
    // Of the program's processes only the browser process owns windows.
    for (qint64 owner : desktop::processes_with_windows()) {
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(owner)).canonicalFilePath();
        if (exe == program_)
            QCOMPARE(owner, pid);
    }
    // The runtime's sub-processes load neither the window module nor the libraries of the window:
    // a zygote or a renderer that did would carry them for nothing.
    int sub_processes = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 process_id = entry.toLongLong(&numeric);
        if (!numeric || QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() != program_)
            continue;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(entry));
        if (!maps.open(QIODevice::ReadOnly))
            continue;  // ended meanwhile
        const QByteArray mapped = maps.readAll();
        if (process_id == pid) {
            QVERIFY(mapped.contains("/librx42_window.so"));
            QVERIFY(mapped.contains("/libQt6Widgets.so"));
            continue;
        }
        ++sub_processes;
        for (const char* library : {"/librx42_window.so", "/libQt6Widgets.so", "/libQt6Charts.so", "/libQt6PrintSupport.so"})
            QVERIFY2(!mapped.contains(library), qPrintable(entry + QLatin1Char(' ') + QLatin1String(library)));
    }
    QVERIFY(sub_processes >= 2);
    // The remote debugging switch on its command line was dropped.
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, 39223);
    QVERIFY(!probe.waitForConnected(1000));

    // Asked to end, once it listens, it goes through the closing protocol: about 1.5 s or more,
    // a normal end.
    QVERIFY(QTest::qWaitFor([&] { return catches_signal(pid, SIGTERM); }, 60000));
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(pid), SIGTERM);
    QVERIFY(process.waitForFinished(60000));
    const qint64 ended = clock.elapsed();
    const QByteArray output = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, output.right(3000).constData());
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(ended >= 1500, qPrintable(QString::number(ended)));
    QVERIFY2(!output.contains("DevTools listening"), output.constData());
    // Nothing was saved on the way out.
    QFile settings(settings_);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settings_contents_);
}

// With the lock of one copy per folder out of reach (a folder in its place), the window says so
// in a message box and, once it is answered, the program ends with status 1: no browser, no
// journal, nothing traded.
void AppRolesTest::window_does_not_start_without_its_lock()
{
    QTemporaryDir own;
    const QString program = own.filePath(QStringLiteral("rx42"));
    QVERIFY(QFile::copy(QStringLiteral(RX42_EXECUTABLE), program));
    QVERIFY(QDir().mkdir(own.filePath(QStringLiteral("rx42.lock"))));
    QProcess process;
    process.setWorkingDirectory(own.path());
    process.start(program, QStringList{});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    QVERIFY2(QTest::qWaitFor([&] { return desktop::processes_with_windows().contains(pid); }, 30000),
             process.readAllStandardError().constData());
    // The program alone below this test: none of the runtime's sub-processes.
    QCOMPARE(rx42::os::child_process_count(QFileInfo(program).canonicalFilePath()), 1);
    for (const char* made : {"debug.log", "cache", "rx42.journal.sqlite"})
        QVERIFY2(!QFileInfo::exists(own.filePath(QLatin1String(made))), made);
    // Answered with Enter, as a user would, once the box has the focus (until then a key may go
    // nowhere: pressed again while the program runs).
    const QStringList press_enter{QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--pid"), QString::number(pid), QString(), QStringLiteral("windowfocus"),
                                  QStringLiteral("--sync"), QStringLiteral("%1"), QStringLiteral("key"),
                                  QStringLiteral("Return")};
    for (int tries = 0; tries < 20 && process.state() != QProcess::NotRunning; ++tries) {
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), press_enter), 0);
        process.waitForFinished(1000);
    }
    if (process.state() != QProcess::NotRunning)
        desktop::save_screenshot(QStringLiteral("window_does_not_start_without_its_lock"));
    QCOMPARE(process.state(), QProcess::NotRunning);
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(own.filePath(QStringLiteral("rx42.journal.sqlite"))));
}

QTEST_MAIN(AppRolesTest)

#include "test_app_roles.moc"
