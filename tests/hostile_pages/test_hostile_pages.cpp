// The practice run of the built program against pages that misbehave, served from loopback: what
// a user cares about for each is the purchase decision (never on a bogus reading), the exit status
// and that the program ends within its timeout and the closing protocol.

#include "fixture_server.h"
#include "hostile_pages.h"
#include "program_run.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace rx42::testing;

namespace {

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
    QTest::addColumn<int>("status");         // 0 after the purchase, 1 at the timeout, 2 refused
    QTest::addColumn<QString>("protocol");   // a protocol line starting so must be there

    // Readings that are not prices: no purchase.
    QTest::newRow("empty buy price") << kEmptyBuyPrice << "" << 15 << 1 << "";
    QTest::newRow("console noise with numbers") << kNarrowSpread + kNumberNoise << "" << 15 << 1 << "";
    QTest::newRow("50 MB answer") << kWideSpread << kHugeAnswer << 20 << 1
                                  << QStringLiteral("Проверка цен невозможна - не число: покупка=") + QString(64, u'9')
                                         + QChar(0x2026);
    // Answers the page makes up: prices its DOM getters return and lines it logs under the
    // debugging script's source, for a spread that does not buy.
    QTest::newRow("forged answers") << kNarrowSpread << answer_forger(QStringLiteral("/forged-answers")) << 30 << 1 << "";

    // Pages that get in the way of the robot: the readings are good, the purchase is made.
    for (const char* kind : {"alert", "confirm", "prompt"}) {
        QTest::newRow(kind) << kWideSpread << dialog_loop(QLatin1String(kind)) << 60 << 0
                            << QStringLiteral("Окно страницы (%1) закрыто без ответа: 99.00 ").arg(kind);
    }
    QTest::newRow("print loop") << kWideSpread << kPrintLoop << 60 << 0 << "";
    QTest::newRow("pop-up loop") << kWideSpread << kPopupLoop << 60 << 0 << "";

    // A page that sends the unattended run to a real site, with prices worth buying on the way.
    QTest::newRow("sent to a real site") << kWideSpread << kGoElsewhere << 60 << 2 << "";
}

void HostilePagesTest::hostile_pages()
{
    QFETCH(QString, query);
    QFETCH(QString, script);
    QFETCH(int, timeout_s);
    QFETCH(int, status);
    QFETCH(QString, protocol);
    const bool purchase = status == 0;
    const QString stem = u'/' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    const QString path = stem + QStringLiteral(".html");
    server_.set_page(path, with_script(practice_page_, script));

    ProgramRun run;
    QVERIFY(run.prepare(QStringLiteral(RX42_EXECUTABLE), QStringLiteral(RX42_PRACTICE_SETTINGS)));
    run.start({QStringLiteral("--practice"), server_.url(path).toString() + u'?' + query, QStringLiteral("--practice-timeout"),
               QString::number(timeout_s)});
    // Ended by itself, within its timeout and the closing protocol.
    QVERIFY2(run.wait_for_end((timeout_s + kClosingAllowanceS) * 1000LL), qPrintable(run.report()));
    QVERIFY2(run.exit_code() == status, qPrintable(run.report()));
    QVERIFY2(run.output().contains(QStringLiteral("Проверяем цены")) || !purchase, qPrintable(run.report()));
    const QStringList purchases = run.lines().filter(QStringLiteral(",запускаем покупку!"));
    QVERIFY2(purchases.size() == (purchase ? 1 : 0), qPrintable(run.report()));
    // What the page received (pages that report it): a confirming click only after a purchase.
    QVERIFY2(purchase || server_.requests(stem + QStringLiteral("-confirm")) == 0, qPrintable(run.report()));
    qInfo("script token found by the page: %d times", server_.requests(stem + QStringLiteral("-token")));
    if (status == 2)
        QVERIFY2(run.errors().contains(QStringLiteral("practice run: the page went to https://example.com/")),
                 qPrintable(run.report()));
    if (!protocol.isEmpty())
        QVERIFY2(!run.lines().filter(QRegularExpression(u'^' + QRegularExpression::escape(protocol))).isEmpty(),
                 qPrintable(run.report()));
}

QTEST_GUILESS_MAIN(HostilePagesTest)

#include "test_hostile_pages.moc"
