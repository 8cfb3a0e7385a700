// The safety limits and the dry run on the real browser: the robot drives the practice P2P page
// through the browser component on real timers; what the page received is read through
// runJavaScript's result callback, never through the console (the robot's own channel).

#include "core/automation/page_scripts.h"
#include "core/automation/trading_automation.h"
#include "platform/browser/browser_component.h"
#include "platform/browser/browser_panel.h"
#include "barrier.h"
#include "browser_test_main.h"
#include "core/common/handler_guard.h"
#include "core/common/qt_scheduler.h"
#include "plain_limit_controls.h"
#include "plain_trading_controls.h"
#include "practice_browser.h"
#include "test_dialogs.h"

#include <QTest>
#include <QWebEnginePage>

#include <memory>
#include <optional>

using namespace rx42;
using rx42::testing::PlainLimitControls;
using rx42::testing::PlainTradingControls;
using rx42::testing::TestDialogs;

namespace {

// A wide spread (96.00 against 95.00 with a threshold of 0,50) and order counts outside the
// fake band.
const QString kWideSpread =
    QStringLiteral("qrc:/practice/p2p.html?sell_ETH=96.00&buy_ETH=95.00&orders_sell_ETH=12&orders_buy_ETH=40");

QStringList handler_errors;

// One robot with the limit controls on one browser in a shown window, wired as the main window
// wires them (the browser's answers go to take_script_answer), with short delays, "автомат" and "автопокупка" ticked and ETH in the rotation list.
struct Rig : rx42::testing::PracticeBrowser {
    QtScheduler scheduler;
    PlainTradingControls ui;
    PlainLimitControls limits;
    TestDialogs dialogs;
    TradingAutomation robot{scheduler, component, limits.attach(ui.controls()), dialogs,
                            [this]() { component.load_url(kWideSpread); }, {}};
    QStringList protocol;  // messages, the stamp cut off
    QVector<bool> purchases;

    Rig()
    {
        QObject::connect(&component, &BrowserComponent::script_answer,
                         [this](BrowserId, const PageAnswer& answer) { robot.take_script_answer(answer); });
        robot.protocol().set_line_listener([this](const QString& line) { protocol << line.chopped(20); });
        robot.on_purchase = [this](bool dry_run) { purchases << dry_run; };

        TradingTimers& t = robot.timers;
        t.Timer_start.set_interval(300);
        t.timer_cell_price.set_interval(1200);
        t.Timer_buy_price.set_interval(1200);
        t.Timer_switcher.set_interval(600);
        for (WindowTimer* purchase_step : {&t.Timer_buy, &t.Timer_click_all, &t.Timer_buy_eth})
            purchase_step->set_interval(300);
        ui.e_threshold.set_text(QStringLiteral("0,50"));
        ui.chbx_auto.set_checked(true);
        ui.chbx_autobuy.set_checked(true);
        ui.currency_ticks.set_checked(0, true);
        robot.rebuild_rotation_list();
    }

    // Creates the browser and loads the practice page through the start button.
    bool start()
    {
        if (!create())
            return false;
        robot.open_site();
        return loaded();
    }

    int page_purchases() { return int(evaluate(QStringLiteral("practiceState().purchases")).toList().size()); }
};

}  // namespace

class TraderBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        handler_errors.clear();
        set_error_presenter([](const QString& text) { handler_errors << text; });
    }
    void cleanup() { set_error_presenter({}); }

    void dry_run_touches_nothing_and_goes_on();
    void limit_of_one_purchase_stops_after_one();
};

// A dry run clicks nothing of the purchase chain on the practice page (no offer's buy button, no
// all-amount, no confirming click: the form never opens), says what it would have bought and goes
// on checking.
void TraderBrowserTest::dry_run_touches_nothing_and_goes_on()
{
    Rig r;
    r.limits.chbx_dry_run.set_checked(true);
    QVERIFY(r.start());
    r.robot.start_cycle();

    QTRY_COMPARE_WITH_TIMEOUT(r.purchases, QVector<bool>{true}, 60000);
    QCOMPARE(r.protocol.mid(r.protocol.size() - 3),
             QStringList({"Проверяем цены - продажа=96.00 покупка=95.00", "9600-9500>050,запускаем покупку! ",
                          "Пробный прогон - купили бы ETH по цене 95.00, спред 1.00"}));
    // The cycle goes on: the next check, and the next dry purchase.
    QTRY_COMPARE_WITH_TIMEOUT(r.purchases, (QVector<bool>{true, true}), 60000);
    QVERIFY(rx42::testing::settle_page(r.component));
    QStringList clicks = r.clicks();
    clicks.removeDuplicates();
    QCOMPARE(clicks, QStringList({"currency:ETH", "view-switch:sell", "view-switch:buy"}));
    QCOMPARE(r.evaluate(QStringLiteral("practiceState().formOpen")).toBool(), false);
    QCOMPARE(r.page_purchases(), 0);
    QCOMPARE(r.robot.purchases().in_session(), 2);
    r.robot.stop_cycle_at_users_request();
    QVERIFY(handler_errors.isEmpty());
}

// A live purchase reads the amount the all-amount button filled in before its confirming click
// and says it in its line with the time to pay by; the cycle goes on, and says so.
// With a session limit of one, the first purchase goes through and unticks "автопокупка"; a new
// search goes on watching and refuses the next wide spread without touching the offer.
void TraderBrowserTest::limit_of_one_purchase_stops_after_one()
{
    Rig r;
    r.limits.se_max_session.set_value(1);
    QVERIFY(r.start());
    r.robot.start_cycle();
    QTRY_COMPARE_WITH_TIMEOUT(r.purchases, QVector<bool>{false}, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(r.page_purchases(), 1, 10000);
    const QVariantMap bought = r.evaluate(QStringLiteral("practiceState().purchases[0]")).toMap();
    const QString amount = bought.value(QStringLiteral("payAmount")).toString().remove(u',');
    QVERIFY2(amount.contains(u'.') && amount.toDouble() > 0, qPrintable(amount));
    const QStringList said = r.protocol.mid(r.protocol.size() - 3);
    QVERIFY2(said[0].startsWith(QStringLiteral("Куплено: ETH по 95.00, %1 RUB, оплатить до ").arg(amount)),
             qPrintable(said.join(u'\n')));
    QCOMPARE(said[1], QStringLiteral("Достигнут предел покупок за сессию: 1, автопокупка выключена"));
    QCOMPARE(said[2], QStringLiteral("Покупка сделана - цикл проверки цен продолжается; автопокупка выключена"));
    QVERIFY(!r.ui.chbx_autobuy.checked());

    r.ui.chbx_autobuy.set_checked(true);  // ticked again: the limit still holds
    r.robot.switch_view();                // the sell view again, where a cycle starts
    r.robot.start_cycle();
    const QString refusal = QStringLiteral("Покупка отклонена - предел покупок за сессию: 1");
    QTRY_VERIFY2_WITH_TIMEOUT(r.protocol.count(refusal) == 2, qPrintable(r.protocol.join(u'\n')), 60000);
    r.robot.stop_cycle_at_users_request();

    QCOMPARE(r.clicks().count(QStringLiteral("buy-offer")), 1);
    QCOMPARE(r.clicks().count(QStringLiteral("confirm-purchase")), 1);
    QCOMPARE(r.page_purchases(), 1);
    QCOMPARE(r.purchases.size(), 1);
    QVERIFY(!r.ui.chbx_autobuy.checked());
    QCOMPARE(r.robot.session_record().rejections(QStringLiteral("ETH"), RejectReason::limit_reached), 2);
    QVERIFY(handler_errors.isEmpty());
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<TraderBrowserTest>);
}

#include "test_trader_browser.moc"
