// The practice run of the built program against pages that misbehave, served from loopback: what
// a user cares about for each is the purchase decision (never on a bogus reading), the exit status
// and that the program ends within its timeout and the closing protocol.

#include "fixture_server.h"
#include "program_run.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using rx42::testing::FixtureServer;
using rx42::testing::ProgramRun;

namespace {

// The practice settings buy when the sell price beats the buy price by more than 50,00; the fake
// band is 20 to 30 orders.
const QString kWideSpread = QStringLiteral("sell=250,900.00&buy=250,000.00&orders_sell=140&orders_buy=212");
const QString kNarrowSpread = QStringLiteral("sell=96.00&buy=95.90&orders_sell=140&orders_buy=212");

// Time the closing protocol and the start may take beyond the timeout, generously.
constexpr int kClosingAllowanceS = 20;

}  // namespace

class HostilePagesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hostile_pages_data();
    void hostile_pages();

private:
    FixtureServer server_;
    QByteArray practice_page_;
};

void HostilePagesTest::initTestCase()
{
    QFile page(QStringLiteral(RX42_PRACTICE_PAGE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    practice_page_ = page.readAll();
    QVERIFY(practice_page_.contains("</body>"));
    QVERIFY(server_.start());
}

void HostilePagesTest::hostile_pages_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("script");     // added to the practice page
    QTest::addColumn<int>("timeout_s");
    QTest::addColumn<bool>("purchase");      // ends with 0 after the purchase, else 1 at the timeout
    QTest::addColumn<QString>("protocol");   // a protocol line starting so must be there

    // Readings that are not prices: no purchase.
    QTest::newRow("empty buy price") << "sell=96.00&buy=&orders_sell=140&orders_buy=212" << "" << 15 << false << "";
    QTest::newRow("console noise with numbers") << kNarrowSpread + QStringLiteral("&noise=20&noise_text=5") << "" << 15
                                                << false << "";
    QTest::newRow("50 MB answer")
        << kWideSpread
        << "var huge = '9'.repeat(50 * 1024 * 1024);"
           "var text = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'innerText');"
           "Object.defineProperty(HTMLElement.prototype, 'innerText', {configurable: true, set: text.set,"
           "  get: function () { var t = text.get.call(this); return /^[0-9.,]+$/.test(t) ? huge : t; }});"
        << 20 << false << "";

    // Pages that get in the way of the robot: the readings are good, the purchase is made.
    for (const char* kind : {"alert", "confirm", "prompt"}) {
        QTest::newRow(kind) << kWideSpread << QStringLiteral("setInterval(function () { %1('99.00'); }, 300);").arg(kind)
                            << 60 << true << QStringLiteral("Окно страницы (%1) закрыто без ответа: 99.00 ").arg(kind);
    }
    QTest::newRow("print loop") << kWideSpread << "setInterval(function () { window.print(); }, 2000);" << 60 << true << "";
    QTest::newRow("pop-up loop") << kWideSpread << "setInterval(function () { window.open('about:blank'); }, 100);" << 60
                                 << true << "";
}

void HostilePagesTest::hostile_pages()
{
    QFETCH(QString, query);
    QFETCH(QString, script);
    QFETCH(int, timeout_s);
    QFETCH(bool, purchase);
    QFETCH(QString, protocol);
    const QString path = QStringLiteral("/%1.html").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
    QByteArray page = practice_page_;
    page.replace("</body>", "<script>" + script.toUtf8() + "</script></body>");
    server_.set_page(path, page);

    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.start({QStringLiteral("--practice"), server_.url(path).toString() + u'?' + query, QStringLiteral("--practice-timeout"),
               QString::number(timeout_s)});
    // Ended by itself, within its timeout and the closing protocol.
    QVERIFY2(run.wait_for_end((timeout_s + kClosingAllowanceS) * 1000LL), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == (purchase ? 0 : 1), qPrintable(run.report()));
    QVERIFY2(run.output().contains(QStringLiteral("Проверяем цены")) || !purchase, qPrintable(run.report()));
    const QStringList purchases = run.lines().filter(QStringLiteral(",запускаем покупку!"));
    QVERIFY2(purchases.size() == (purchase ? 1 : 0), qPrintable(run.report()));
    if (!protocol.isEmpty())
        QVERIFY2(!run.lines().filter(QRegularExpression(u'^' + QRegularExpression::escape(protocol))).isEmpty(),
                 qPrintable(run.report()));
}

QTEST_GUILESS_MAIN(HostilePagesTest)

#include "test_hostile_pages.moc"
