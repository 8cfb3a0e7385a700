// The practice run as a new user starts it: the built program copied into a folder of its own with
// the example practice settings beside it as rx42.ini, started without a display and without any
// environment prepared for it, `rx42 --practice ...`. What it prints on standard output is the
// operation protocol.

#include <QDir>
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

private:
    // Runs the program copy of the test's folder, or `program` when given.
    Run run(const QStringList& arguments, int wait_ms, const QStringList& variables = {}, const QString& program = {});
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
Run PracticeRunTest::run(const QStringList& arguments, int wait_ms, const QStringList& variables,
                         const QString& program)
{
    // Nothing this test's own environment sets for the browser reaches the program: it finds its
    // way without a display by itself.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QTWEBENGINE_DISABLE_SANDBOX",
                             "QTWEBENGINE_CHROMIUM_FLAGS", "RX42_TEST_BROWSER"})
        environment.remove(QString::fromLatin1(name));
    environment.remove(QStringLiteral("RX42_VERBOSE"));
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    const QString executable = program.isEmpty() ? program_ : program;
    process.setWorkingDirectory(QFileInfo(executable).absolutePath());
    process.start(executable, arguments);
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
    const QRegularExpressionMatch purchase = kPurchaseLine.match(r.lines.last());
    QVERIFY2(purchase.hasMatch(), qPrintable(r.lines.last()));
    // The purchase follows a check of the same prices, and its spread is above the threshold of
    // the settings (50,00).
    const QString check = messages.at(messages.size() - 2);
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
                      {}, program);
    QVERIFY2(r.exit_code == 0, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(r.exit_code).arg(r.lines.join(u'\n'), r.errors.right(3000))));
    QVERIFY2(kPurchaseLine.match(r.lines.value(r.lines.size() - 1)).hasMatch(), qPrintable(r.lines.join(u'\n')));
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

QTEST_GUILESS_MAIN(PracticeRunTest)

#include "test_practice_run.moc"
