// The robot on the real browser against pages that are not the practice page: an exchange-like
// page served on loopback under the exchange's own paths (".../trade/buy/...", ".../trade/sell/...")
// and under others, opening on either view, marking its view by its button, by its switch or not
// at all, with decoys that name the other view, with and without currencies and with a rotation
// faster than a check. Every check shows each side's own price, and purchases land on the buy
// view only: ETH shows a true spread (sell 96.50, buy 95.00), BTC its mirror (a loss).

#include "barrier.h"
#include "browser_test_main.h"
#include "core/common/handler_guard.h"
#include "exchange_page.h"
#include "fixture_server.h"
#include "robot_rig.h"

#include <QTest>

using namespace rx42;
using namespace rx42::testing;

namespace {

const QString kPrices = QStringLiteral("sell_ETH=96.50&buy_ETH=95.00&sell_BTC=95.00&buy_BTC=96.50");
const QStringList kOwnPrices{QStringLiteral("Проверяем цены - продажа=96.50 покупка=95.00"),
                             QStringLiteral("Проверяем цены - продажа=95.00 покупка=96.50")};

QStringList checks_of(const QStringList& protocol)
{
    QStringList out;
    for (const QString& line : protocol) {
        if (line.startsWith(QStringLiteral("Проверяем цены")))
            out << line;
    }
    return out;
}

}  // namespace

class OfferViewsBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(server_.start()); }
    void init()
    {
        handler_errors.clear();
        set_error_presenter([](const QString& text) { handler_errors << text; });
    }
    void cleanup() { set_error_presenter({}); }

    void each_side_on_its_own_view_data();
    void each_side_on_its_own_view();

private:
    FixtureServer server_;
};

void OfferViewsBrowserTest::each_side_on_its_own_view_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("currencies");
    QTest::addColumn<int>("rotation_ms");
    QTest::addColumn<QString>("opens_on");

    QTest::newRow("exchange's buy address, button marks, no currency")
        << "/ru/trade/buy/ETH" << "marks=button" << QStringList{} << 0 << "buy";
    QTest::newRow("sell address, no marks: the address decides")
        << "/ru/trade/sell/ETH" << "marks=none" << QStringList{} << 0 << "sell";
    QTest::newRow("other path opening on sell, switch marks, one currency")
        << "/p2p/offers.html" << "marks=switch&start=sell" << QStringList{"ETH"} << 0 << "sell";
    QTest::newRow("buy address, two currencies, rotation faster than a check")
        << "/ru/trade/buy/USDT" << "marks=button" << QStringList{"ETH", "BTC"} << 2500 << "buy";
    QTest::newRow("sell address, no marks, two currencies, slow rotation")
        << "/en/trade/sell/ETH" << "marks=none" << QStringList{"ETH", "BTC"} << 9000 << "sell";
}

void OfferViewsBrowserTest::each_side_on_its_own_view()
{
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QStringList, currencies);
    QFETCH(int, rotation_ms);
    QFETCH(QString, opens_on);

    server_.set_page(path, exchange_page_html());
    Rig r;
    QUrl address = server_.url(path);
    address.setQuery(query + u'&' + kPrices);
    r.address = address.toString();
    QVERIFY(r.create());
    r.short_delays(700, 300, 200);
    if (rotation_ms > 0)
        r.robot.timers.Timer_curr_switcher.set_interval(rotation_ms);
    r.ui.e_threshold.set_text(QStringLiteral("1.00"));
    r.ui.chbx_auto.set_checked(true);
    r.ui.chbx_autobuy.set_checked(true);
    for (int i = 0; i < r.ui.currency_ticks.count(); ++i)
        r.ui.currency_ticks.set_checked(i, currencies.contains(r.ui.currency_ticks.item(i)));
    r.robot.rebuild_rotation_list();

    r.robot.open_site();
    QVERIFY(r.loaded());
    QCOMPARE(r.evaluate(QStringLiteral("practiceState().view")).toString(), opens_on);
    r.robot.start_cycle();

    // Until ETH is bought (the chain ends the cycle), or, with two currencies, a while longer so
    // that BTC is checked as well.
    const auto bought = [&r] { return !r.purchases().isEmpty(); };
    QTRY_VERIFY_WITH_TIMEOUT(bought(), 120000);
    r.robot.stop_cycle_at_users_request();
    QVERIFY(settle_page(r.component));

    const QStringList checks = checks_of(r.protocol);
    QVERIFY(!checks.isEmpty());
    for (const QString& check : checks)
        QVERIFY2(kOwnPrices.contains(check), qPrintable(check + u'\n' + r.protocol.join(u'\n')));
    const QVariantList purchases = r.purchases();
    QCOMPARE(purchases.size(), 1);
    const QVariantMap purchase = purchases.first().toMap();
    QCOMPARE(purchase.value("currency").toString(), QStringLiteral("ETH"));
    QCOMPARE(purchase.value("view").toString(), QStringLiteral("buy"));
    QCOMPARE(purchase.value("price").toString(), QStringLiteral("95.00"));
    for (const QString& click : r.clicks()) {
        if (click.startsWith(QStringLiteral("buy-offer")) || click.startsWith(QStringLiteral("confirm-purchase")))
            QVERIFY2(click.endsWith(QStringLiteral(":buy")), qPrintable(r.clicks().join(u' ')));
    }
    QVERIFY2(handler_errors.isEmpty(), qPrintable(handler_errors.join(u'\n')));
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<OfferViewsBrowserTest>);
}

#include "test_offer_views_browser.moc"
