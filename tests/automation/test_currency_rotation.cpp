/*
 * Tests the robot's currency changes through an AutomationRig, whose clock fires the window timers
 * and whose scripted page logs each script it receives. Ticking a currency keeps the rotation list
 * in check-list order. Each change_currency_handled call shows the currency at curr_index, sends a
 * "currency X" script, logs "Меняем тип валюты", clears the price fields and restarts the
 * sell-side timer. It then advances curr_index, wrapping to zero. An index past the list reports
 * an out-of-bounds error and leaves the label and index as they were.
 */
#include "test_automation.h"

#include "automation_rig.h"

#include <QTest>

using namespace rx42;
using namespace rx42::testing;

void CurrencyRotationTest::rotation_list_follows_the_check_list()
{
    AutomationRig rig;
    // Set before ticking to show that ticking and unticking leave the index alone: it is still 1
    // after BUSD goes.
    rig.robot.curr_index = 1;
    rig.tick({"USDT"});
    rig.tick({"ETH"});
    rig.tick({"BUSD"});
    QCOMPARE(rig.ui.rotation_list.items(), (QStringList{"ETH", "BUSD", "USDT"}));  // list order, not tick order
    // The false argument unticks.
    rig.tick({"BUSD"}, false);
    QCOMPARE(rig.ui.rotation_list.items(), (QStringList{"ETH", "USDT"}));
    QCOMPARE(rig.robot.curr_index, 1);
}

void CurrencyRotationTest::changes_follow_the_list_data()
{
    QTest::addColumn<QStringList>("currencies");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QList<int>>("indexes");  // curr_index after each change
    QTest::addColumn<bool>("rotating");

    // The label shows the entry at the current index, then the index moves on modulo the list
    // size. For two currencies: index 0 shows ETH and becomes 1; BTC is shown and it wraps to 0.
    QTest::newRow("two") << QStringList{"ETH", "BTC"} << QStringList{"ETH", "BTC", "ETH", "BTC"}
                         << QList<int>{1, 0, 1, 0} << true;
    QTest::newRow("three") << QStringList{"ETH", "BTC", "USDT"} << QStringList{"ETH", "BTC", "USDT", "ETH"}
                           << QList<int>{1, 2, 0, 1} << true;
    // With a single currency the index stays 0 and the switcher timer is left off.
    QTest::newRow("one: no rotation") << QStringList{"BNB"} << QStringList{"BNB", "BNB", "BNB", "BNB"}
                                      << QList<int>{0, 0, 0, 0} << false;
}

void CurrencyRotationTest::changes_follow_the_list()
{
    QFETCH(QStringList, currencies);
    QFETCH(QStringList, selected);
    QFETCH(QList<int>, indexes);
    QFETCH(bool, rotating);

    AutomationRig rig;
    rig.tick(currencies);
    rig.robot.timers.Timer_curr_switcher.set_interval(60000);  // long enough for a check
    QStringList labels;
    QList<int> seen;
    QStringList tabs;
    for (int i = 0; i < selected.size(); ++i) {
        rig.robot.change_currency_handled();
        labels.append(rig.ui.lbl_currency.text());
        seen.append(rig.robot.curr_index);
        // The switcher is on after every change when more than one currency rotates, and off when
        // there is one.
        QCOMPARE(rig.robot.timers.Timer_curr_switcher.enabled(), rotating);
        tabs.append("currency " + selected[i]);
    }
    QCOMPARE(labels, selected);
    QCOMPARE(seen, indexes);
    QCOMPARE(rig.page.received_names(), tabs);
    // Builds one "Меняем тип валюты" line per change, four in each row.
    QCOMPARE(rig.messages(), QStringList(selected.size(), "Меняем тип валюты"));
}

void CurrencyRotationTest::change_restarts_the_sell_side()
{
    AutomationRig rig;
    rig.tick({"ETH", "BTC"});
    rig.offer("BTC", "96,00", "95,00");
    rig.ui.e_cell_price.set_text("1");
    rig.ui.e_buy_price.set_text("2");
    rig.robot.timers.Timer_buy_price.enable();
    rig.robot.timers.timer_cell_price.enable();
    // Part of the sell timer's interval runs out first, so the remaining time checked below shows
    // that the change restarted it.
    rig.clock.advance(5000);

    // Pointing the index at BTC makes this manual change select BTC.
    rig.robot.curr_index = 1;
    rig.robot.change_currency_handled();  // by hand, "автомат" unticked

    QCOMPARE(rig.ui.e_cell_price.text(), QString());
    QCOMPARE(rig.ui.e_buy_price.text(), QString());
    QVERIFY(!rig.robot.timers.Timer_buy_price.enabled());
    QCOMPARE(rig.robot.timers.timer_cell_price.remaining_ms(), 7657);  // counting afresh
    // Stopped so that the 60 s advance fires only the sell-side read, not another change.
    rig.robot.timers.Timer_curr_switcher.disable();

    rig.clock.advance(60000);
    // The page opened on its buy view: the sell-side read has the switch clicked first.
    QCOMPARE(rig.page.received_names(), (QStringList{"currency BTC", "view switch", "order count", "price"}));
    QCOMPARE(rig.ui.e_cell_price.text(), QString("96,00"));
    // After the read, no timer is left pending.
    QCOMPARE(rig.clock.pending(), std::size_t(0));
}

void CurrencyRotationTest::change_past_the_end_ends_the_rotation()
{
    AutomationRig rig;
    rig.ui.chbx_auto.set_checked(true);
    rig.tick({"ETH", "BNB", "BTC"});
    // A one-second rotation lets a single clock step make one change.
    rig.robot.timers.Timer_curr_switcher.set_interval(1000);
    rig.robot.timers.timer_cell_price.set_interval(5000);
    rig.robot.start_cycle();      // ETH
    // The first change showed ETH and moved the index to 1; this one shows BNB and leaves it at 2.
    rig.clock.advance(1000);      // BNB
    QCOMPARE(rig.ui.lbl_currency.text(), QString("BNB"));
    QCOMPARE(rig.robot.curr_index, 2);

    // Unticking BTC leaves two entries, so index 2 no longer exists.
    rig.tick({"BTC"}, false);
    rig.ui.e_cell_price.set_text("96,00");
    rig.robot.timers.Timer_buy_price.enable();
    // Only lines logged after this point are compared.
    const qsizetype lines_before = rig.messages().size();
    rig.page.clear_log();
    rig.clock.advance(1000);  // the change finds no entry at position 2

    // The log line and the clearing of prices and the buy timer happen even though the change
    // fails; the label, the index and the page stay untouched, and rotation stops.
    QCOMPARE(rig.errors, QStringList{"List index out of bounds (2)"});
    QCOMPARE(rig.messages().mid(lines_before), QStringList{"Меняем тип валюты"});
    QCOMPARE(rig.ui.e_cell_price.text(), QString());
    QVERIFY(!rig.robot.timers.Timer_buy_price.enabled());
    QCOMPARE(rig.ui.lbl_currency.text(), QString("BNB"));
    QCOMPARE(rig.robot.curr_index, 2);
    QVERIFY(!rig.robot.timers.Timer_curr_switcher.enabled());
    QCOMPARE(rig.page.received_names(), QStringList{});

    // The restarted sell-side timer still runs (the page is on its buy view: the switch first).
    QCOMPARE(rig.robot.timers.timer_cell_price.remaining_ms(), 5000);
    rig.clock.advance(5000);
    QCOMPARE(rig.page.received_names(), QStringList{"view switch"});
    // One switcher interval later, the order-count read follows the view switch.
    rig.clock.advance(rig.robot.timers.Timer_switcher.interval());
    QCOMPARE(rig.page.received_names(), (QStringList{"view switch", "order count"}));
    // The sell-side read adds no further error.
    QCOMPARE(rig.errors.size(), 1);
}

void CurrencyRotationTest::change_with_empty_list_fails()
{
    AutomationRig rig;
    rig.ui.e_buy_price.set_text("95,00");
    // With nothing ticked, index 0 is already out of range: the buy price is still cleared and the
    // sell timer runs, but the label keeps its "___" placeholder.
    rig.robot.change_currency_handled();
    QCOMPARE(rig.errors, QStringList{"List index out of bounds (0)"});
    QCOMPARE(rig.messages(), QStringList{"Меняем тип валюты"});
    QCOMPARE(rig.ui.e_buy_price.text(), QString());
    QVERIFY(rig.robot.timers.timer_cell_price.enabled());
    QCOMPARE(rig.ui.lbl_currency.text(), QString("___"));
}
