// The reading watchdog on the robot's own protocol: one alarm when no price check has completed
// for the time set, one all-clear when checks come back, never an alarm every cycle.

#include "core/automation/reading_watchdog.h"
#include "automation_rig.h"
#include "test_page_watch.h"

#include <QTest>

using namespace rx42;
using rx42::testing::AutomationRig;
using rx42::testing::ScriptedPage;

namespace {

constexpr qint64 kMinute = 60000;

// The robot with its watchdog at 5 minutes, bound as the window binds it: the alarm and the
// all-clear are protocol lines.
struct WatchRig : AutomationRig {
    int minutes = 5;
    ReadingWatchdog watchdog{clock, [this] { return ui.chbx_auto.checked(); }, [this] { return minutes; }};
    QStringList raised;  // what the watchdog raised, in order

    WatchRig()
    {
        robot.protocol().add_text_watcher([this](const QString& text) { watchdog.protocol_text(text); });
        watchdog.on_alarm = [this](const QString& line) {
            raised << line;
            robot.writelog(line);
        };
        watchdog.on_clear = [this](const QString& line) {
            raised << line;
            robot.writelog(line);
        };
        ui.chbx_auto.set_checked(true);
        ui.e_threshold.set_text("0,50");
    }
    // The page shows no offer: every reading answers no reading.
    void seeing() { offer("ETH", "96,00", "95,90"); }
};

}  // namespace

// Blind for 5 minutes of a running cycle: one alarm, however long it lasts; the first check after
// it: one all-clear, written after the check's own line; a second outage: a second alarm.
void ReadingWatchdogTest::alarm_once_per_outage_and_one_all_clear()
{
    WatchRig rig;
    rig.page.set_price("ETH", ScriptedPage::View::Sell, {});
    rig.page.set_price("ETH", ScriptedPage::View::Buy, {});
    rig.robot.start_cycle();

    rig.clock.advance(5 * kMinute - 1);
    QCOMPARE(rig.raised, QStringList{});
    rig.clock.advance(1);
    QCOMPARE(rig.raised, QStringList{"Нет проверки цен уже 5 мин - проверьте страницу"});
    QCOMPARE(rig.messages().last(), rig.raised.last());
    rig.clock.advance(30 * kMinute);
    QCOMPARE(rig.raised.size(), 1);

    rig.seeing();
    rig.clock.advance(kMinute);
    QCOMPARE(rig.raised, (QStringList{"Нет проверки цен уже 5 мин - проверьте страницу", "Цены снова читаются"}));
    const QStringList messages = rig.messages();
    const qsizetype clear = messages.indexOf("Цены снова читаются");
    QVERIFY(messages.at(clear - 1).startsWith("Проверяем цены - продажа="));
    rig.clock.advance(30 * kMinute);
    QCOMPARE(rig.raised.size(), 2);

    rig.page.set_price("ETH", ScriptedPage::View::Sell, {});
    rig.page.set_price("ETH", ScriptedPage::View::Buy, {});
    rig.clock.advance(6 * kMinute);
    QCOMPARE(rig.raised.size(), 3);
    QCOMPARE(rig.raised.last(), QString("Нет проверки цен уже 5 мин - проверьте страницу"));
}

void ReadingWatchdogTest::no_alarm_without_a_running_cycle_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("watchdog off (0)") << "off";
    QTest::newRow("cycle stopped") << "stopped";
    QTest::newRow("cycle never started") << "never";
    QTest::newRow("search by hand, автомат unticked") << "by hand";
}

void ReadingWatchdogTest::no_alarm_without_a_running_cycle()
{
    QFETCH(QString, how);
    WatchRig rig;
    rig.page.set_price("ETH", ScriptedPage::View::Sell, {});
    rig.page.set_price("ETH", ScriptedPage::View::Buy, {});
    if (how == "off")
        rig.minutes = 0;
    if (how == "by hand")
        rig.ui.chbx_auto.set_checked(false);
    if (how != "never")
        rig.robot.start_cycle();
    rig.clock.advance(kMinute);
    if (how == "stopped")
        rig.robot.stop_cycle_at_users_request();
    rig.clock.advance(60 * kMinute);
    QCOMPARE(rig.raised, QStringList{});

    // Started (again), the watch counts from then.
    if (how != "off") {
        rig.ui.chbx_auto.set_checked(true);
        rig.robot.start_cycle();
        rig.clock.advance(5 * kMinute);
        QCOMPARE(rig.raised.size(), 1);
    }
}

// A page that keeps dying and coming back restarts the cycle again and again without one
// reading: that is no reading either.
void ReadingWatchdogTest::starting_the_cycle_again_does_not_restart_the_count()
{
    WatchRig rig;
    rig.page.set_price("ETH", ScriptedPage::View::Sell, {});
    rig.page.set_price("ETH", ScriptedPage::View::Buy, {});
    rig.robot.start_cycle();
    for (int i = 0; i < 4; ++i) {
        rig.clock.advance(kMinute);
        rig.robot.start_cycle();
    }
    rig.clock.advance(kMinute);
    QCOMPARE(rig.raised, QStringList{"Нет проверки цен уже 5 мин - проверьте страницу"});
}

// The user shortens the time while the robot is blind: the alarm follows within a minute, with
// the time now set.
void ReadingWatchdogTest::a_shorter_time_takes_effect_within_a_minute()
{
    WatchRig rig;
    rig.minutes = 60;
    rig.page.set_price("ETH", ScriptedPage::View::Sell, {});
    rig.page.set_price("ETH", ScriptedPage::View::Buy, {});
    rig.robot.start_cycle();
    rig.clock.advance(10 * kMinute);
    rig.minutes = 5;
    rig.clock.advance(kMinute);
    QCOMPARE(rig.raised, QStringList{"Нет проверки цен уже 5 мин - проверьте страницу"});
}
