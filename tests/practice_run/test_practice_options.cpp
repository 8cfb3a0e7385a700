// What the practice run may open and how long it may run, before any browser starts.

#include "gui/practice/practice_run.h"

#include <QCoreApplication>
#include <QTest>
#include <QUrl>

using namespace rx42;

// A data-driven Qt Test class: each slot ending in _data adds rows with QTest::newRow, and QTest
// runs the slot of the same name once for each row, which reads the row's columns with QFETCH.
class PracticeOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void pages_it_opens_data();
    void pages_it_opens();
    void pages_it_refuses_data();
    void pages_it_refuses();
    void timeouts_data();
    void timeouts();
    void dry_run_endings_data();
    void dry_run_endings();
};

// Accepted pages are loaded in the form that was checked.
void PracticeOptionsTest::pages_it_opens_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("loaded");
    // Adds a row whose expected loaded address is the given one unchanged, so only the rows after
    // it spell out a different result.
    const auto same = [](const char* name, const char* url) { QTest::newRow(name) << QString::fromUtf8(url) << QString::fromUtf8(url); };
    same("built-in practice page", "qrc:/practice/p2p.html?sell_ETH=250,900.00&buy_ETH=250,880.00");
    same("local file", "file:///tmp/practice%20page.html");
    same("local file named with localhost", "file://localhost/tmp/page.html");
    same("127.0.0.1 with a port", "http://127.0.0.1:8080/p2p.html?sell=96.00");
    same("anywhere in 127.0.0.0/8", "https://127.8.9.10/");
    same("localhost", "http://localhost:1/");
    same("IPv6 loopback", "http://[::1]:8080/");
    QTest::newRow("localhost in capitals") << "HTTP://LOCALHOST/" << "http://localhost/";
    // 127.1 is the short IPv4 form whose last part fills the three remaining bytes, so it is
    // accepted and loaded written out in full as 127.0.0.1.
    QTest::newRow("short form of 127.0.0.1") << "http://127.1/" << "http://127.0.0.1/";
    // Any existing file will do: this test's own executable.
    const QString file = QCoreApplication::applicationFilePath();
    // A bare path is accepted and loaded as a file: URL, fully percent-encoded, just as a blank
    // appears as %20 in the local file row above.
    QTest::newRow("path of a local file") << file << QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

void PracticeOptionsTest::pages_it_opens()
{
    QFETCH(QString, given);
    QFETCH(QString, loaded);
    QString why;
    // On acceptance practice_address returns the address to load and leaves its second argument
    // empty.
    QCOMPARE(practice_address(given, why), loaded);
    QCOMPARE(why, QString());
}

// Anything that may be a real site (or lead to one) is refused with the reason.
void PracticeOptionsTest::pages_it_refuses_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("why");
    QTest::newRow("the exchange") << "https://p2p.binance.com/ru/trade/all-payments/ETH?fiat=RUB"
                                  << "p2p.binance.com is not a loopback address";
    QTest::newRow("a site") << "https://example.com/" << "example.com is not a loopback address";
    QTest::newRow("localhost as a sub-domain") << "http://localhost.example.com/" << "localhost.example.com is not a loopback address";
    QTest::newRow("loopback-looking name") << "http://127.0.0.1.nip.io/" << "127.0.0.1.nip.io is not a loopback address";
    // In this address the part before @ is user info and the host is example.com, so the expected
    // reason is the user name, not the host.
    QTest::newRow("loopback as a user name") << "http://127.0.0.1@example.com/" << "an address with a user name";
    QTest::newRow("user name on loopback") << "http://me@127.0.0.1/" << "an address with a user name";
    QTest::newRow("backslash before @") << "http://example.com\\@127.0.0.1/" << "not a valid address";
    QTest::newRow("local network") << "http://192.168.1.5/" << "192.168.1.5 is not a loopback address";
    QTest::newRow("other IPv6") << "http://[::2]/" << "::2 is not a loopback address";
    QTest::newRow("file on another machine") << "file://fileserver/share/p2p.html" << "a file on another machine";
    QTest::newRow("other resource") << "qrc:/other.html" << "not the built-in practice page";
    QTest::newRow("data address") << "data:text/html,%3Cscript%3Elocation='https://example.com/'%3C/script%3E"
                                  << "data: addresses are not allowed";
    QTest::newRow("ftp") << "ftp://127.0.0.1/p2p.html" << "ftp: addresses are not allowed";
    QTest::newRow("missing file") << "/no/such/folder/p2p.html" << "no such file";
}

void PracticeOptionsTest::pages_it_refuses()
{
    QFETCH(QString, given);
    QFETCH(QString, why);
    QString reason;
    // On refusal practice_address returns an empty string and puts the reason in its second
    // argument.
    QCOMPARE(practice_address(given, reason), QString());
    QCOMPARE(reason, why);

    QStringList arguments{QStringLiteral("--practice"), given};
    QString error;
    // take_practice_options runs the same check on the command line and returns no options when
    // the page is refused.
    QVERIFY(!take_practice_options(arguments, error));
    // The error must start with "--practice <given>: <why>." and may go on after the period, so
    // startsWith is used rather than equality.
    QVERIFY2(error.startsWith(QStringLiteral("--practice ") + given + QStringLiteral(": ") + why + u'.'), qPrintable(error));
}

void PracticeOptionsTest::timeouts_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("taken");  // 0: refused
    QTest::newRow("one second") << "1" << 1;
    // 2147483 s is 2147483000 ms, still below the largest int, 2147483647; the next row's 2147484
    // s is 2147484000 ms, above it.
    QTest::newRow("longest") << "2147483" << 2147483;
    QTest::newRow("too long for a timer") << "2147484" << 0;
    // 4294968 s is 4294968000 ms, 704 more than 2^32, so kept in 32 bits it would turn into 704
    // ms; the row expects a refusal instead.
    QTest::newRow("wraps around as milliseconds") << "4294968" << 0;
    QTest::newRow("beyond a whole number") << "99999999999" << 0;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("negative") << "-5" << 0;
    QTest::newRow("not a number") << "5s" << 0;
    QTest::newRow("missing") << "" << 0;
}

void PracticeOptionsTest::timeouts()
{
    QFETCH(QString, seconds);
    QFETCH(int, taken);
    QStringList arguments{QStringLiteral("--practice"), QStringLiteral("--practice-timeout")};
    // An empty value leaves the option with nothing after it, which is the missing row.
    if (!seconds.isEmpty())
        arguments << seconds;
    QString error;
    const std::optional<PracticeOptions> options = take_practice_options(arguments, error);
    // Every refused timeout, whatever the cause, gets the same message.
    if (taken == 0) {
        QVERIFY(!options);
        QCOMPARE(error, QStringLiteral("--practice-timeout needs a number of seconds from 1 to 2147483"));
        return;
    }
    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->timeout_seconds, taken);
    // Taken options are removed from the list, so after a successful parse both --practice and the
    // timeout with its value are gone.
    QCOMPARE(arguments, QStringList{});
}

// A dry run ends at its timeout, or after the dry purchases asked for, which make a dry run by
// themselves.
void PracticeOptionsTest::dry_run_endings_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("dry_run");
    QTest::addColumn<int>("purchases");  // 0: none asked for; -1: refused

    QTest::newRow("dry run to its timeout") << QStringList{"--dry-run"} << true << 0;
    QTest::newRow("dry purchases alone") << QStringList{"--dry-purchases", "3"} << true << 3;
    QTest::newRow("both") << QStringList{"--dry-run", "--dry-purchases", "1"} << true << 1;
    // Zero dry purchases is refused, not read as none asked for.
    QTest::newRow("none") << QStringList{"--dry-purchases", "0"} << false << -1;
    QTest::newRow("not a number") << QStringList{"--dry-purchases", "two"} << false << -1;
    QTest::newRow("missing") << QStringList{"--dry-purchases"} << false << -1;
}

void PracticeOptionsTest::dry_run_endings()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, dry_run);
    QFETCH(int, purchases);
    QString error;
    const std::optional<PracticeOptions> options = take_practice_options(arguments, error);
    // A negative purchases value marks a refusal; zero, a non-number and a missing value all get
    // the same message.
    if (purchases < 0) {
        QVERIFY(!options);
        QCOMPARE(error, QStringLiteral("--dry-purchases needs a number of dry purchases, 1 or more"));
        return;
    }
    QVERIFY2(options, qPrintable(error));
    QCOMPARE(options->dry_run, dry_run);
    // dry_purchases is optional; value_or(0) maps an absent count onto the 0 of the data column,
    // so --dry-run alone compares 0 with 0.
    QCOMPARE(options->dry_purchases.value_or(0), purchases);
    QCOMPARE(arguments, QStringList{});
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, which QCoreApplication::applicationFilePath in
// pages_it_opens_data relies on.
QTEST_GUILESS_MAIN(PracticeOptionsTest)

#include "test_practice_options.moc"
