// The practice run as a new user starts it: the built program copied into a folder of its own with
// the example practice settings beside it as rx42.ini, started without a display and without any
// environment prepared for it, `rx42 --practice ...`. What it prints on standard output is the
// operation protocol.

#include "fixture_server.h"
#include "hostile_pages.h"
#include "program_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// A protocol line: the message, a blank, the stamp "hh:mm:ss YYYY.MM.DD".
const QRegularExpression kProtocolLine(QStringLiteral("^(.*) \\d\\d:\\d\\d:\\d\\d \\d{4}\\.\\d\\d\\.\\d\\d$"));
// The purchase message ends in a blank: two blanks before the stamp.
const QRegularExpression kPurchaseLine(
    QStringLiteral("^(\\d+)-(\\d+)>(\\d+),запускаем покупку!  \\d\\d:\\d\\d:\\d\\d \\d{4}\\.\\d\\d\\.\\d\\d$"));
// After the confirming click: what was bought, for how much, and by when to pay.
const QRegularExpression kBoughtLine(QStringLiteral(
    "^Куплено: ETH по (\\d+\\.\\d\\d), (\\d+\\.\\d\\d) RUB, оплатить до (\\d\\d:\\d\\d) \\d\\d:\\d\\d:\\d\\d \\d{4}\\.\\d\\d\\.\\d\\d$"));

// The line of the decision, and the two lines that follow it after the confirming click.
struct PurchaseLines {
    qsizetype decided = -1;
    QRegularExpressionMatch bought;
    QString next;
};
PurchaseLines purchase_lines(const QStringList& lines)
{
    PurchaseLines found;
    for (qsizetype i = 0; i < lines.size() && found.decided < 0; ++i) {
        if (kPurchaseLine.match(lines[i]).hasMatch())
            found.decided = i;
    }
    if (found.decided >= 0) {
        found.bought = kBoughtLine.match(lines.value(found.decided + 1));
        found.next = lines.value(found.decided + 2);
    }
    return found;
}

// Nothing this test's own environment sets for the browser reaches the program: it finds its way
// without a display by itself.
QProcessEnvironment bare_environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QTWEBENGINE_DISABLE_SANDBOX",
                             "QTWEBENGINE_CHROMIUM_FLAGS", "RX42_TEST_BROWSER", "RX42_VERBOSE"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

struct Run {
    int exit_code = -1;
    QStringList lines;  // standard output
    QString errors;     // standard error
};

}  // namespace

class PracticeRunTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buys_on_the_practice_page_and_ends_with_0();
    void narrow_spread_times_out_with_1();
    void buys_with_the_built_in_settings_without_a_settings_file();
    void refuses_before_any_browser_starts_data();
    void refuses_before_any_browser_starts();
    void rotation_buys_only_the_checked_currency();
    void moved_price_is_cancelled();
    void dry_run_keeps_checking_and_touches_nothing();
    void unwritable_journal_stops_before_the_page();
    void journal_outlives_a_kill_and_limits_hold_across_runs();

private:
    // Runs the program copy of the test's folder, or the copy in `folder` when given.
    Run run(const QStringList& arguments, int wait_ms, const QStringList& variables = {}, const QString& folder = {});
    QByteArray log() const;

    QTemporaryDir folder_;
    QString program_;
};

void PracticeRunTest::initTestCase()
{
    QVERIFY(folder_.isValid());
    program_ = folder_.filePath(QStringLiteral("rx42"));
    QVERIFY(QFile::copy(QStringLiteral(RX42_EXECUTABLE), program_));
    QVERIFY(QFile::copy(QStringLiteral(RX42_PRACTICE_SETTINGS), folder_.filePath(QStringLiteral("rx42.ini"))));
}

// `variables`: NAME=VALUE set for the run.
Run PracticeRunTest::run(const QStringList& arguments, int wait_ms, const QStringList& variables, const QString& folder)
{
    const QString where = folder.isEmpty() ? folder_.path() : folder;
    QProcessEnvironment environment = bare_environment();
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(where);
    process.start(QDir(where).filePath(QStringLiteral("rx42")), arguments);
    Run result;
    if (!process.waitForStarted(30000) || !process.waitForFinished(wait_ms)) {
        process.kill();
        process.waitForFinished(10000);
        result.errors = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The runtime's log beside the program, readable by its owner only.
QByteArray PracticeRunTest::log() const
{
    QFile file(folder_.filePath(QStringLiteral("debug.log")));
    if (file.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther))
        return "debug.log is open to others";
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("no debug.log");
}

// The default practice page's spread widens by itself until the robot buys.
void PracticeRunTest::buys_on_the_practice_page_and_ends_with_0()
{
    const Run r = run({QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("120")}, 200000);
    const QString output = r.lines.join(u'\n');
    QVERIFY2(r.exit_code == 0, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(r.exit_code).arg(output, r.errors.right(3000))));

    QStringList messages;
    for (const QString& line : r.lines) {
        const QRegularExpressionMatch m = kProtocolLine.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        messages << m.captured(1);
    }
    // In this order, each the first of its kind; the purchase line is the last line.
    const QStringList starts{QStringLiteral("Загружаем сайт"), QStringLiteral("Запускаем цикл проверки цен"),
                             QStringLiteral("Фейк-контроль - "), QStringLiteral("Проверяем цены - продажа=")};
    qsizetype at = -1;
    for (const QString& start : starts) {
        const auto first = std::find_if(messages.cbegin(), messages.cend(),
                                        [&start](const QString& message) { return message.startsWith(start); });
        const qsizetype found = first == messages.cend() ? -1 : first - messages.cbegin();
        QVERIFY2(found > at, qPrintable(start + u'\n' + output));
        at = found;
    }
    QVERIFY(QRegularExpression(QStringLiteral("^Проверяем цены - продажа=\\S+ покупка=\\S+$")).match(messages.at(at)).hasMatch());
    QCOMPARE(r.lines.filter(QStringLiteral("запускаем покупку")).size(), 1);
    // The decision, then after the confirming click what was bought (the amount the practice
    // page's all-amount button filled in) with the time to pay by, and that the cycle goes on.
    const PurchaseLines after = purchase_lines(r.lines);
    QVERIFY2(after.decided >= 0, qPrintable(output));
    const QRegularExpressionMatch purchase = kPurchaseLine.match(r.lines.at(after.decided));
    QVERIFY2(after.bought.hasMatch(), qPrintable(output));
    QVERIFY2(after.bought.captured(2).toDouble() > 0, qPrintable(output));
    const QTime stamp = QTime::fromString(r.lines.at(after.decided + 1).right(19).left(8), QStringLiteral("hh:mm:ss"));
    QCOMPARE(QTime::fromString(after.bought.captured(3), QStringLiteral("HH:mm")),
             QTime(stamp.hour(), stamp.minute()).addSecs(15 * 60));
    QVERIFY2(after.next.startsWith(QStringLiteral("Покупка сделана - цикл проверки цен продолжается")), qPrintable(output));
    // The purchase follows a check of the same prices, and its spread is above the threshold of
    // the settings (50,00).
    const QString check = messages.at(after.decided - 1);
    QVERIFY2(check.startsWith(QStringLiteral("Проверяем цены - продажа=")), qPrintable(check));
    const auto digits = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("[.,]"))); };
    const QRegularExpressionMatch prices =
        QRegularExpression(QStringLiteral("продажа=(\\S+) покупка=(\\S+)$")).match(check);
    QVERIFY(prices.hasMatch());
    QCOMPARE(purchase.captured(1), digits(prices.captured(1)));
    QCOMPARE(purchase.captured(2), digits(prices.captured(2)));
    QCOMPARE(purchase.captured(3), QStringLiteral("5000"));
    QVERIFY(purchase.captured(1).toLongLong() - purchase.captured(2).toLongLong() > 5000);

    // The terminal shows the protocol and the run's own lines; the runtime's diagnostics (Qt's
    // among them) are in debug.log.
    const QStringList errors = r.errors.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(errors, QStringList{QStringLiteral("practice run: the confirming purchase click was sent")});
    const QByteArray runtime_log = log();
    QVERIFY2(runtime_log.contains(":INFO:qt.webenginecontext] "), runtime_log.left(3000).constData());
    // The log begins with where the files live: beside the program, whose folder is writable.
    const QByteArray first_line = runtime_log.left(runtime_log.indexOf('\n'));
    QVERIFY2(first_line.contains(":INFO:rx42] Files: portable, beside the program in "
                                 + QFile::encodeName(QDir(folder_.path()).canonicalPath()) + " "),
             first_line.constData());
}

// A new user's first command: no settings file anywhere, and the practice run still buys, on the
// practice settings built into the program. It writes no settings file of its own.
void PracticeRunTest::buys_with_the_built_in_settings_without_a_settings_file()
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("rx42"));
    QVERIFY(QFile::copy(QStringLiteral(RX42_EXECUTABLE), program));
    const Run r = run({QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("120")}, 200000,
                      {}, folder.path());
    QVERIFY2(r.exit_code == 0, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(r.exit_code).arg(r.lines.join(u'\n'), r.errors.right(3000))));
    QVERIFY2(purchase_lines(r.lines).bought.hasMatch(), qPrintable(r.lines.join(u'\n')));
    QVERIFY2(r.errors.contains(QStringLiteral("the practice run uses the built-in practice settings")), qPrintable(r.errors));
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("rx42.ini"))));
}

// Without a wide enough spread the run ends when its time is up. Asked to be verbose, it shows
// Qt's diagnostics on the terminal too. The page's own console lines go to debug.log and are
// never taken for a reading.
void PracticeRunTest::narrow_spread_times_out_with_1()
{
    const QString narrow = QStringLiteral(
        "qrc:/practice/p2p.html?sell_ETH=250,900.00&buy_ETH=250,880.00&orders_sell_ETH=140&orders_buy_ETH=212"
        "&noise=700&noise_text=300");
    const Run r = run({QStringLiteral("--practice"), narrow, QStringLiteral("--practice-timeout"), QStringLiteral("15")},
                      120000, {QStringLiteral("RX42_VERBOSE=1")});
    const QString output = r.lines.join(u'\n');
    QVERIFY2(r.exit_code == 1, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(r.exit_code).arg(output, r.errors.right(3000))));
    QVERIFY2(r.lines.filter(QStringLiteral("запускаем покупку")).isEmpty(), qPrintable(output));
    QVERIFY2(r.lines.value(0).startsWith(QStringLiteral("Загружаем сайт ")), qPrintable(output));
    QVERIFY2(r.errors.contains(QStringLiteral("no purchase within 15 s")), qPrintable(r.errors.right(3000)));
    QVERIFY2(r.errors.contains(QStringLiteral("qt.webenginecontext: ")), qPrintable(r.errors.right(3000)));
    // The checks ran (the first comes about 4 s after the start, the time leaves room for a slow
    // machine) and found the spread too narrow.
    const QStringList checks = r.lines.filter(QStringLiteral("Проверяем цены"));
    QVERIFY2(!checks.isEmpty(), qPrintable(output));
    for (const QString& check : checks)
        QVERIFY2(check.startsWith(QStringLiteral("Проверяем цены - продажа=250,900.00 покупка=250,880.00 ")), qPrintable(check));
    const QByteArray runtime_log = log();
    QVERIFY2(runtime_log.contains(":INFO:CONSOLE(") && runtime_log.contains("\"300\""), runtime_log.right(3000).constData());
}

// A page the practice run may not open, a timeout no timer can take, or the window without a
// display: a message on standard error and the end, before any browser starts (no cache, no log).
void PracticeRunTest::refuses_before_any_browser_starts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("a real site") << QStringList{"--practice", "https://example.com/"} << 2
                                 << "--practice https://example.com/: example.com is not a loopback address.";
    QTest::newRow("timeout too long for a timer") << QStringList{"--practice", "--practice-timeout", "2147484"} << 2
                                                  << "--practice-timeout needs a number of seconds from 1 to 2147483";
    QTest::newRow("the window without a display") << QStringList{} << 1 << "rx42 needs a display for its window";
}

void PracticeRunTest::refuses_before_any_browser_starts()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("rx42"));
    QVERIFY(QFile::copy(QStringLiteral(RX42_EXECUTABLE), program));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(30000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == status, qPrintable(errors));
    QVERIFY2(errors.startsWith(message), qPrintable(errors));
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"rx42"});
}

namespace {

using rx42::testing::FixtureServer;
using rx42::testing::ProgramRun;

// The practice page from a loopback server with `script` added; every click it receives is
// reported to that server.
QUrl served_page(FixtureServer& server, const QString& name, const QString& script, const QString& query)
{
    QFile page(QStringLiteral(RX42_PRACTICE_PAGE));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QString path = u'/' + name + QStringLiteral(".html");
    server.set_page(path, rx42::testing::with_script(page.readAll(), script + rx42::testing::kReportClicks));
    QUrl url = server.url(path);
    url.setQuery(query);
    return url;
}

// Settings of the practice copy replaced: "key=value" lines of the section [control].
bool set_control_settings(const ProgramRun& run, const QStringList& lines)
{
    QFile file(QDir(run.folder()).filePath(QStringLiteral("rx42.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList kept;
    for (const QString& line : QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"))) {
        const QString key = line.section(u'=', 0, 0);
        if (std::none_of(lines.cbegin(), lines.cend(), [&key](const QString& l) { return l.section(u'=', 0, 0) == key; }))
            kept << line;
    }
    kept.insert(kept.indexOf(QStringLiteral("[control]")) + 1, lines.join(QStringLiteral("\r\n")));
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(kept.join(QStringLiteral("\r\n")).toLatin1()) > 0;
}

// What the page received: clicks of one kind per currency.
QString clicks_of(const FixtureServer& server, const QString& name)
{
    QStringList counts;
    for (const char* code : {"ETH", "BTC"})
        counts << QStringLiteral("%1=%2").arg(QLatin1String(code)).arg(server.requests(QStringLiteral("/click/%1/%2").arg(name, QLatin1String(code))));
    return counts.join(u' ');
}

// One column of a query on the trade journal beside the program.
QStringList journal_column(const QString& folder, const QString& sql)
{
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("rx42.journal.sqlite")));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(sql);
            while (q.next())
                out << q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("journal"));
    return out;
}

}  // namespace

// Two currencies rotating faster than the buy delay, ETH worth buying only after its first 20 s
// (its buy side shows 97.55 until then), BTC never (only its two sides swapped would look
// profitable): every check shows each side's own price, and only ETH's offer gets the buy and
// confirming clicks.
void PracticeRunTest::rotation_buys_only_the_checked_currency()
{
    FixtureServer server;
    QVERIFY(server.start());
    const QString dear_at_first = QStringLiteral(
        "var dear_until = Date.now() + 20000;"
        "function dear() {"
        "  var s = practiceState();"
        "  if (Date.now() < dear_until && s.currency === 'ETH' && s.view === 'buy')"
        "    document.querySelector('.offer-body .price').textContent = '97.55';"
        "}"
        "document.addEventListener('click', dear); dear();");
    const QUrl url = served_page(server, QStringLiteral("rotation"), dear_at_first,
                                 QStringLiteral("sell_ETH=96.50&buy_ETH=95.00&sell_BTC=60000.00&buy_BTC=60100.00"
                                                "&orders_sell=140&orders_buy=212"));
    QVERIFY(url.isValid());
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    QVERIFY(set_control_settings(run, {QStringLiteral("curr_list=0|3|"), QStringLiteral("se_curr_switcher=5000"),
                                       QStringLiteral("se_buy=5500"), QStringLiteral("e_porog=1,00")}));
    run.start({QStringLiteral("--practice"), url.toString(), QStringLiteral("--practice-timeout"), QStringLiteral("120")});
    QVERIFY2(run.wait_for_end(150000), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == 0, qPrintable(run.report()));

    const QRegularExpression own_prices(QStringLiteral(
        "^Проверяем цены - продажа=(96\\.50 покупка=(97\\.55|95\\.00)|60000\\.00 покупка=60100\\.00) "));
    const QStringList checks = run.lines().filter(QStringLiteral("Проверяем цены"));
    // Both currencies were checked, ETH also while it was not worth buying.
    QVERIFY2(!checks.filter(QStringLiteral("продажа=60000.00")).isEmpty(), qPrintable(run.report()));
    QVERIFY2(!checks.filter(QStringLiteral("покупка=97.55")).isEmpty(), qPrintable(run.report()));
    for (const QString& check : checks)
        QVERIFY2(own_prices.match(check).hasMatch(), qPrintable(check + u'\n' + run.report()));
    QCOMPARE(run.lines().filter(QStringLiteral("запускаем покупку")).size(), 1);
    QCOMPARE(clicks_of(server, QStringLiteral("buy-offer")), QStringLiteral("ETH=1 BTC=0"));
    QCOMPARE(clicks_of(server, QStringLiteral("confirm-purchase")), QStringLiteral("ETH=1 BTC=0"));
}

// A page whose offer changes its price once its buy button is clicked: the price read again
// before the confirming click is not the one decided on, so the purchase form is cancelled.
void PracticeRunTest::moved_price_is_cancelled()
{
    FixtureServer server;
    QVERIFY(server.start());
    const QUrl url = served_page(server, QStringLiteral("moving"), rx42::testing::price_moves_when_bought(QStringLiteral("250,010.00")),
                                 rx42::testing::kWideSpread);
    QVERIFY(url.isValid());
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.start({QStringLiteral("--practice"), url.toString(), QStringLiteral("--practice-timeout"), QStringLiteral("20")});
    QVERIFY2(run.wait_for_end(60000), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == 1, qPrintable(run.report()));

    const QStringList cancelled =
        run.lines().filter(QStringLiteral("Покупка отменена - цена изменилась: было 250,000.00, стало 250,010.00 "));
    QVERIFY2(!cancelled.isEmpty(), qPrintable(run.report()));
    const int buy_clicks = server.requests(QStringLiteral("/click/buy-offer/ETH"));
    QVERIFY2(buy_clicks >= 1, qPrintable(run.report()));
    // Every purchase started was cancelled, the last one perhaps cut short by the timeout.
    const int cancels = server.requests(QStringLiteral("/click/cancel-purchase/ETH"));
    QVERIFY2(cancels >= 1 && cancels >= buy_clicks - 1, qPrintable(run.report()));
    QCOMPARE(clicks_of(server, QStringLiteral("confirm-purchase")), QStringLiteral("ETH=0 BTC=0"));
}

// A dry run on a page that reports every click: it goes on checking after each "would buy" line
// (it used to end at the first) and never clicks the offer's buy button, the all-amount button or
// the confirming button; it ends after the dry purchases asked for.
void PracticeRunTest::dry_run_keeps_checking_and_touches_nothing()
{
    FixtureServer server;
    QVERIFY(server.start());
    const QUrl url = served_page(server, QStringLiteral("dry"), QString(), rx42::testing::kWideSpread);
    QVERIFY(url.isValid());
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.start({QStringLiteral("--practice"), url.toString(), QStringLiteral("--dry-purchases"), QStringLiteral("3"),
               QStringLiteral("--practice-timeout"), QStringLiteral("240")});
    QVERIFY2(run.wait_for_end(300000), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == 0, qPrintable(run.report()));

    const QStringList dry = run.lines().filter(QStringLiteral("Пробный прогон - купили бы ETH по цене "));
    QCOMPARE(dry.size(), 3);
    QVERIFY2(run.lines().filter(QStringLiteral("Проверяем цены")).size() >= 3, qPrintable(run.report()));
    QVERIFY2(run.lines().filter(QStringLiteral("Куплено")).isEmpty(), qPrintable(run.report()));
    for (const char* chain : {"buy-offer", "all-amount", "confirm-purchase", "cancel-purchase"})
        QCOMPARE(clicks_of(server, QLatin1String(chain)), QStringLiteral("ETH=0 BTC=0"));
    // The cycle's own clicks went on: a switch to the sell view before each check.
    QVERIFY2(server.requests(QStringLiteral("/click/view-switch:sell/ETH")) >= 3, qPrintable(run.report()));
    QVERIFY2(run.errors().contains(QStringLiteral("practice run: the dry run wrote 3 dry purchases")), qPrintable(run.report()));
    // The journal says dry: would-buy steps, no click's step.
    QCOMPARE(journal_column(run.folder(), QStringLiteral("SELECT step FROM purchase_steps")),
             (QStringList{"would_buy", "would_buy", "would_buy"}));
}

// A journal that cannot be opened (a folder has its name; no user's rights help there): the
// protocol shows the failure, once, and the purchase chain a passing check starts stops before
// its first click, which the page never receives.
void PracticeRunTest::unwritable_journal_stops_before_the_page()
{
    FixtureServer server;
    QVERIFY(server.start());
    const QUrl url = served_page(server, QStringLiteral("unwritable"), QString(), rx42::testing::kWideSpread);
    QVERIFY(url.isValid());
    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    QVERIFY(QDir(run.folder()).mkdir(QStringLiteral("rx42.journal.sqlite")));
    run.start({QStringLiteral("--practice"), url.toString(), QStringLiteral("--practice-timeout"), QStringLiteral("30")});
    QVERIFY2(run.wait_for_end(90000), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == 1, qPrintable(run.report()));

    const auto messages = [&run](const QString& message) {
        return run.lines().filter(QRegularExpression(
            u'^' + QRegularExpression::escape(message) + QStringLiteral(" \\d\\d:\\d\\d:\\d\\d \\d{4}\\.\\d\\d\\.\\d\\d$")));
    };
    QVERIFY2(messages(QStringLiteral("Журнал сделок не записывается")).size() == 1, qPrintable(run.report()));
    QVERIFY2(run.lines().filter(QStringLiteral("запускаем покупку")).size() == 1, qPrintable(run.report()));
    QVERIFY2(messages(QStringLiteral("Покупка остановлена - журнал сделок не записывается")).size() == 1,
             qPrintable(run.report()));
    QVERIFY2(run.errors().count(QStringLiteral("Журнал сделок не записывается (")) == 1, qPrintable(run.report()));
    for (const char* click : {"buy-offer", "all-amount", "confirm-purchase"})
        QCOMPARE(clicks_of(server, QLatin1String(click)), QStringLiteral("ETH=0 BTC=0"));
}

// In a folder of its own: a run killed (SIGKILL) the moment its purchase line shows leaves that
// line in the journal; then two runs in a row with --max-hour 1 make one purchase between them,
// and a second copy started in the folder while one runs ends at once without trading.
void PracticeRunTest::journal_outlives_a_kill_and_limits_hold_across_runs()
{
    QTemporaryDir folder;
    QVERIFY(QFile::copy(QStringLiteral(RX42_EXECUTABLE), folder.filePath(QStringLiteral("rx42"))));
    QVERIFY(QFile::copy(QStringLiteral(RX42_PRACTICE_SETTINGS), folder.filePath(QStringLiteral("rx42.ini"))));
    const QStringList practice{QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("120")};

    QString purchase_line;
    {
        QProcess process;
        process.setProcessEnvironment(bare_environment());
        process.setWorkingDirectory(folder.path());
        process.start(folder.filePath(QStringLiteral("rx42")), practice);
        QVERIFY(process.waitForStarted(30000));
        QElapsedTimer waited;
        waited.start();
        while (purchase_line.isEmpty() && waited.elapsed() < 150000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).chopped(1);
                if (kPurchaseLine.match(line).hasMatch()) {
                    process.kill();
                    purchase_line = line;
                    break;
                }
            }
        }
        process.kill();
        process.waitForFinished(10000);
    }
    QVERIFY2(!purchase_line.isEmpty(), "no purchase line");
    QVERIFY(journal_column(folder.path(), QStringLiteral("SELECT line FROM protocol")).contains(purchase_line));
    QVERIFY(journal_column(folder.path(), QStringLiteral("SELECT step FROM purchase_steps WHERE step = 'confirm'")).isEmpty());

    const QStringList limited = practice + QStringList{QStringLiteral("--max-hour"), QStringLiteral("1")};
    const Run first = run(limited, 200000, {}, folder.path());
    QVERIFY2(first.exit_code == 0, qPrintable(first.lines.join(u'\n') + first.errors.right(2000)));

    // The second run checks prices and refuses every purchase; meanwhile a third copy is turned away.
    Run second;
    Run third;
    {
        QProcess process;
        process.setProcessEnvironment(bare_environment());
        process.setWorkingDirectory(folder.path());
        process.start(folder.filePath(QStringLiteral("rx42")),
                      {QStringLiteral("--practice"), QStringLiteral("--practice-timeout"), QStringLiteral("25"),
                       QStringLiteral("--max-hour"), QStringLiteral("1")});
        QVERIFY(process.waitForStarted(30000));
        QElapsedTimer waited;
        waited.start();
        while (!process.canReadLine() && waited.elapsed() < 60000)
            process.waitForReadyRead(1000);
        third = run(practice, 60000, {}, folder.path());
        QVERIFY(process.waitForFinished(120000));
        second.exit_code = process.exitCode();
        second.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    const QString output = second.lines.join(u'\n');
    QVERIFY2(second.exit_code == 1, qPrintable(output));
    QVERIFY2(second.lines.filter(QStringLiteral("запускаем покупку")).isEmpty(), qPrintable(output));
    QVERIFY2(!second.lines.filter(QStringLiteral("Покупка отклонена - предел покупок за час: 1")).isEmpty(), qPrintable(output));

    QCOMPARE(third.exit_code, 1);
    QCOMPARE(third.lines, QStringList{});
    QCOMPARE(third.errors.trimmed(), QStringLiteral("Программа уже запущена в этой папке: ") + QDir(folder.path()).absolutePath());

    QCOMPARE(journal_column(folder.path(), QStringLiteral("SELECT count(*) FROM purchase_steps WHERE step = 'confirm'")),
             QStringList{QStringLiteral("1")});
    QCOMPARE(journal_column(folder.path(), QStringLiteral("SELECT count(*) FROM runs")), QStringList{QStringLiteral("3")});
}

QTEST_GUILESS_MAIN(PracticeRunTest)

#include "test_practice_run.moc"
