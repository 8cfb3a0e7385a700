// The practice run when its page goes away: a renderer killed as the out-of-memory killer kills
// it, and a server that is down when the run starts and comes back. Each time the protocol says
// why, the page is loaded again and the robot checks prices again.

#include "fixture_server.h"
#include "program_run.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QTest>

#include <signal.h>

using rx42::testing::FixtureServer;
using rx42::testing::ProgramRun;

namespace {

// Prices that never make the robot buy: the run goes on checking until its time is up.
const QString kNarrowSpread = QStringLiteral(
    "sell_ETH=250,900.00&buy_ETH=250,880.00&orders_sell_ETH=140&orders_buy_ETH=212");

// The default practice page's prices: the spread widens by itself and the robot buys within a minute.
const QString kWideningSpread = QStringLiteral(
    "sell_ETH=250,900.00&buy_ETH=250,880.00&orders_sell_ETH=140&orders_buy_ETH=212&drift_sell=300&drift_ms=1000");

// The renderers below `root` (its children, their children, ...): the processes the runtime's
// zygote forked, which keep the zygote's command line, or a process started as --type=renderer.
QList<qint64> renderers_below(qint64 root)
{
    QHash<qint64, qint64> parent;
    QHash<qint64, QByteArray> command;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold blanks and parentheses, so read after the last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parent.insert(pid, fields.at(1).toLongLong());
        command.insert(pid, cmdline.readAll());
    }
    const auto below_root = [&](qint64 pid) {
        for (int depth = 0; depth < 16 && pid > 1; ++depth) {
            pid = parent.value(pid, 0);
            if (pid == root)
                return true;
        }
        return false;
    };
    QList<qint64> found;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        const bool renderer = command.value(it.key()).contains("--type=renderer")
            || (command.value(it.value()).contains("--type=zygote") && command.value(it.key()).contains("--type=zygote"));
        if (renderer && below_root(it.key()))
            found << it.key();
    }
    return found;
}

}  // namespace

class PageRecoveryRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killed_renderer_is_named_and_checks_come_back();
    void failed_load_is_retried_until_the_server_is_back();
    void first_load_is_retried_when_the_server_comes_up_late();

private:
    QByteArray practice_page_;
};

void PageRecoveryRunTest::initTestCase()
{
    QFile page(QStringLiteral(RX42_PRACTICE_PAGE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    practice_page_ = page.readAll();
}

void PageRecoveryRunTest::killed_renderer_is_named_and_checks_come_back()
{
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.start({QStringLiteral("--practice"), QStringLiteral("qrc:/practice/p2p.html?") + kNarrowSpread,
               QStringLiteral("--practice-timeout"), QStringLiteral("45")});
    QVERIFY2(run.wait_for_output(QStringLiteral("Проверяем цены"), 40000), qPrintable(run.report()));

    const QList<qint64> renderers = renderers_below(run.pid());
    QVERIFY2(!renderers.isEmpty(), qPrintable(run.report()));
    const qsizetype killed_at = run.output().size();
    for (const qint64 renderer : renderers)
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
    const qint64 killed_ms = run.elapsed_since_start();

    // Within a few seconds: why, then price checks again.
    QVERIFY2(run.wait_for_output(QStringLiteral("Процесс страницы остановлен (убит, код 9) - перезагрузка через 1 с"),
                                 int(killed_ms) + 5000, killed_at),
             qPrintable(run.report()));
    QVERIFY2(run.wait_for_output(QStringLiteral("Перезагружаем страницу"), int(killed_ms) + 5000, killed_at),
             qPrintable(run.report()));
    QVERIFY2(run.wait_for_output(QStringLiteral("Проверяем цены"), int(killed_ms) + 20000,
                                 run.output().indexOf(QStringLiteral("Перезагружаем страницу"), killed_at)),
             qPrintable(run.report()));
    QVERIFY2(run.wait_for_end(120000), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == 1, qPrintable(run.report()));
    const QString after = run.output().mid(killed_at);
    QVERIFY2(after.indexOf(QStringLiteral("Перезагружаем страницу")) < after.indexOf(QStringLiteral("Запускаем цикл проверки цен")),
             qPrintable(run.report()));
    QVERIFY2(!run.output().contains(QStringLiteral("запускаем покупку")), qPrintable(run.report()));
}

// The server goes away while the robot runs, and the page dies: the reload is refused, tried
// again with a longer delay, and once the server is back the page loads and the checks go on.
void PageRecoveryRunTest::failed_load_is_retried_until_the_server_is_back()
{
    FixtureServer server;
    server.set_page(QStringLiteral("/p2p.html"), practice_page_);
    QVERIFY(server.start());
    const quint16 port = server.serverPort();
    const QString url = server.url(QStringLiteral("/p2p.html")).toString() + u'?' + kNarrowSpread;

    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.start({QStringLiteral("--practice"), url, QStringLiteral("--practice-timeout"), QStringLiteral("60")});
    QVERIFY2(run.wait_for_output(QStringLiteral("Проверяем цены"), 40000), qPrintable(run.report()));

    server.close();
    const qsizetype lost_at = run.output().size();
    for (const qint64 renderer : renderers_below(run.pid()))
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
    // Refused after 1 s, then again after 2 s more: the next reload waits 4 s.
    const QString refused =
        QStringLiteral("Страница не загрузилась (ERR_CONNECTION_REFUSED, код -102) - перезагрузка через 4 с");
    QVERIFY2(run.wait_for_output(refused, int(run.elapsed_since_start()) + 20000, lost_at), qPrintable(run.report()));
    QVERIFY2(run.output().indexOf(QStringLiteral("Проверяем цены"), lost_at) < 0, qPrintable(run.report()));

    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    const qsizetype back_at = run.output().size();
    QVERIFY2(run.wait_for_output(QStringLiteral("Проверяем цены"), int(run.elapsed_since_start()) + 30000, back_at),
             qPrintable(run.report()));
    QVERIFY2(run.wait_for_end(150000), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == 1, qPrintable(run.report()));
    QVERIFY2(!run.output().contains(QStringLiteral("запускаем покупку")), qPrintable(run.report()));
}

// The server is not up yet when the run starts: the very first load of the page (issued right
// after the browser's own empty page) is refused, said so and retried, and once the server
// listens the run loads the page and buys. The program's start is raced against its first load
// several times, since the fault it guards against did not show on every run.
void PageRecoveryRunTest::first_load_is_retried_when_the_server_comes_up_late()
{
    const QString refused = QStringLiteral("Страница не загрузилась (ERR_CONNECTION_REFUSED, код -102)");
    for (int attempt = 0; attempt < 3; ++attempt) {
        FixtureServer server;
        server.set_page(QStringLiteral("/p2p.html"), practice_page_);
        QVERIFY(server.start());
        const quint16 port = server.serverPort();
        const QString url = server.url(QStringLiteral("/p2p.html")).toString() + u'?'
            + kWideningSpread;
        server.close();

        ProgramRun run;
        QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
        run.start({QStringLiteral("--practice"), url, QStringLiteral("--practice-timeout"), QStringLiteral("90")});
        QVERIFY2(run.wait_for_output(refused, 40000), qPrintable(QStringLiteral("attempt %1: ").arg(attempt) + run.report()));
        QVERIFY(server.listen(QHostAddress::LocalHost, port));
        QVERIFY2(run.wait_for_end(150000), qPrintable(run.report()));
        QVERIFY2(run.exit_code() == 0, qPrintable(QStringLiteral("attempt %1: ").arg(attempt) + run.report()));
        QVERIFY2(run.output().contains(QStringLiteral("Проверяем цены")), qPrintable(run.report()));
        QVERIFY2(run.output().contains(QStringLiteral("Перезагружаем страницу")), qPrintable(run.report()));
    }
}

QTEST_GUILESS_MAIN(PageRecoveryRunTest)

#include "test_page_recovery_run.moc"
