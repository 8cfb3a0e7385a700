// The built program in an environment that asks for what it must never do: a remote debugging
// endpoint, in whatever spelling, files open to other users under a careless umask, and trading
// beside another copy when the lock of one copy per folder cannot be had.

#include "program_run.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using rx42::testing::ProgramRun;

namespace {

// The process and every process below it.
QSet<qint64> process_tree(qint64 root)
{
    QHash<qint64, QVector<qint64>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(pid);
    }
    QSet<qint64> tree{root};
    QVector<qint64> pending{root};
    while (!pending.isEmpty()) {
        for (qint64 child : children.value(pending.takeLast())) {
            tree.insert(child);
            pending.append(child);
        }
    }
    return tree;
}

// The inodes of the sockets the processes of the tree hold.
QSet<QByteArray> socket_inodes(qint64 root)
{
    QSet<QByteArray> inodes;
    for (qint64 pid : process_tree(root)) {
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char target[64] = {};
            const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target, sizeof target - 1);
            const QByteArray link(target, n > 0 ? int(n) : 0);
            if (link.startsWith("socket:["))
                inodes.insert(link.mid(8).chopped(1));
        }
    }
    return inodes;
}

// The listening sockets (TCP over IPv4 and IPv6, Unix) that a process of the tree holds.
QStringList listening_sockets(qint64 root)
{
    const QSet<QByteArray> inodes = socket_inodes(root);
    QStringList found;
    // /proc/net/tcp{,6}: state 0A is LISTEN, the inode is the tenth field.
    for (const char* table : {"tcp", "tcp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(root).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n').mid(1)) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 9 && f.at(3) == "0A" && inodes.contains(f.at(9)))
                found << QStringLiteral("%1 %2").arg(QLatin1String(table), QString::fromLatin1(f.at(1)));
        }
    }
    // /proc/net/unix: flags 00010000 is a listening socket, the inode is the seventh field.
    QFile unix_table(QStringLiteral("/proc/%1/net/unix").arg(root));
    if (unix_table.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : unix_table.readAll().split('\n').mid(1)) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() > 6 && f.at(3) == "00010000" && inodes.contains(f.at(6)))
                found << QStringLiteral("unix %1").arg(QString::fromLatin1(f.value(7)));
        }
    }
    return found;
}

quint16 free_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int mode_of(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

}  // namespace

class HostileEnvironmentTest : public QObject {
    Q_OBJECT
private slots:
    void listens_on_no_socket_data();
    void listens_on_no_socket();
    void private_files_whatever_the_umask_data();
    void private_files_whatever_the_umask();
    void trades_only_under_the_lock_data();
    void trades_only_under_the_lock();
};

// Every way the runtime's remote debugging endpoint can be asked for, one at a time (a later
// spelling could hide an earlier one): once the robot runs, no process of the program listens.
void HostileEnvironmentTest::listens_on_no_socket_data()
{
    QTest::addColumn<QString>("variable");  // empty: on the command line
    QTest::addColumn<QString>("request");   // %1: the port
    QTest::newRow("flags, one dash") << "QTWEBENGINE_CHROMIUM_FLAGS" << "--disable-gpu -remote-debugging-port=%1";
    QTest::newRow("flags, two dashes") << "QTWEBENGINE_CHROMIUM_FLAGS" << "--remote-debugging-port=%1";
    QTest::newRow("QTWEBENGINE_REMOTE_DEBUGGING") << "QTWEBENGINE_REMOTE_DEBUGGING" << "127.0.0.1:%1";
    QTest::newRow("command line, one dash") << "" << "-remote-debugging-port=%1";
    QTest::newRow("command line, two dashes") << "" << "--remote-debugging-port=%1";
}

void HostileEnvironmentTest::listens_on_no_socket()
{
    QFETCH(QString, variable);
    QFETCH(QString, request);
    const quint16 port = free_port();
    const QString asked = request.arg(port);
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    QStringList arguments{QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("120")};
    if (variable.isEmpty())
        arguments.prepend(asked);
    else
        run.set_environment(variable, asked);
    run.start(arguments);
    // The runtime is up, the page loaded, the robot running.
    QVERIFY2(run.wait_for_output(QStringLiteral("Запускаем цикл проверки цен"), 90000), qPrintable(run.report()));
    QVERIFY(process_tree(run.pid()).size() >= 3);
    QVERIFY(!socket_inodes(run.pid()).isEmpty());
    const QStringList listening = listening_sockets(run.pid());
    QVERIFY2(listening.isEmpty(), qPrintable(listening.join(u'\n')));
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!probe.waitForConnected(1000));

    ::kill(pid_t(run.pid()), SIGTERM);
    QVERIFY2(run.wait_for_end(60000), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == 1, qPrintable(run.report()));
    QVERIFY2(!run.errors().contains(QStringLiteral("DevTools listening")), qPrintable(run.report()));
}

// The cache folder holds the sites' cookies, debug.log every address and console line, the trade
// journal every line and purchase, and the lock decides which copy runs: this user's only, whether new under umask 000 or left open by an earlier version.
void HostileEnvironmentTest::private_files_whatever_the_umask_data()
{
    QTest::addColumn<bool>("left_open");
    QTest::newRow("new, umask 000") << false;
    QTest::newRow("left open before, umask 000") << true;
}

void HostileEnvironmentTest::private_files_whatever_the_umask()
{
    QFETCH(bool, left_open);
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    const QString cache = QDir(run.folder()).filePath(QStringLiteral("cache"));
    const QString log = QDir(run.folder()).filePath(QStringLiteral("debug.log"));
    const QString journal = QDir(run.folder()).filePath(QStringLiteral("rx42.journal.sqlite"));
    const QString lock = QDir(run.folder()).filePath(QStringLiteral("rx42.lock"));
    if (left_open) {
        for (const QString& path : {journal, lock}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        }
        QVERIFY(QDir().mkdir(cache));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(cache).constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(log).constData(), 0666), 0);
    }
    run.set_child_setup([]() { ::umask(0); });
    run.start({QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("3")});
    QVERIFY2(run.wait_for_end(60000), qPrintable(run.report()));
    QCOMPARE(mode_of(cache), 0700);
    QCOMPARE(mode_of(log), 0600);
    QCOMPARE(mode_of(journal), 0600);
    QCOMPARE(mode_of(lock), 0600);
}

// The lock of one copy per folder decides which copy trades. Where it cannot be taken, nothing
// shows that no other copy trades in the folder, and the program ends at once (status 1) with the
// reason, before its browser, its journal or a protocol line: a folder in the lock's place, a
// link there that leads nowhere, a file system without file locks, and a copy already running.
void HostileEnvironmentTest::trades_only_under_the_lock_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("message");
    const QString unchecked = QStringLiteral("Не удалось проверить, не запущена ли программа в этой папке уже (");
    QTest::newRow("a folder in its place") << "folder" << unchecked;
    QTest::newRow("a link that leads nowhere") << "dangling link" << unchecked;
    QTest::newRow("a file system without locks") << "no locks" << unchecked;
    QTest::newRow("a copy running there") << "running copy" << "Программа уже запущена в этой папке: ";
}

void HostileEnvironmentTest::trades_only_under_the_lock()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, message);
    ProgramRun first;
    QVERIFY(first.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    const QString folder = QFileInfo(first.folder()).canonicalFilePath();
    const QString lock = folder + QStringLiteral("/rx42.lock");
    ProgramRun refused;
    refused.prepare_beside(first);
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(lock));
    } else if (obstacle == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(folder + QStringLiteral("/gone"), lock));
    } else if (obstacle == QLatin1String("no locks")) {
        refused.set_environment(QStringLiteral("LD_PRELOAD"), QStringLiteral(RX42_NO_FILE_LOCKS));
        refused.set_environment(QStringLiteral("RX42_TEST_NO_LOCKS_IN"), folder);
    } else {
        first.start({QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("120")});
        QVERIFY2(first.wait_for_output(QStringLiteral("Запускаем цикл проверки цен"), 90000), qPrintable(first.report()));
    }

    const qsizetype first_output = first.output().size();
    refused.start({QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("60")});
    QVERIFY2(refused.wait_for_end(30000), qPrintable(refused.report()));
    QVERIFY2(refused.exit_code() == 1, qPrintable(refused.report()));
    // Not one protocol line: no page, no price read, nothing bought.
    QVERIFY2(refused.output().isEmpty(), qPrintable(refused.report()));
    QVERIFY2(refused.errors().contains(message), qPrintable(refused.report()));
    QVERIFY2(refused.errors().contains(obstacle == QLatin1String("running copy") ? folder : lock), qPrintable(refused.report()));

    if (first.running()) {
        // The copy that holds the lock goes on checking prices.
        QVERIFY2(first.wait_for_output(QStringLiteral("Проверяем цены"), 150000, first_output), qPrintable(first.report()));
        ::kill(pid_t(first.pid()), SIGTERM);
        QVERIFY2(first.wait_for_end(60000), qPrintable(first.report()));
    } else {
        // Neither the browser nor the journal was started.
        for (const char* made : {"debug.log", "cache", "rx42.journal.sqlite"})
            QVERIFY2(!QFileInfo::exists(folder + u'/' + QLatin1String(made)), made);
    }
}

QTEST_GUILESS_MAIN(HostileEnvironmentTest)

#include "test_hostile_environment.moc"
