/*
 * Tests the buy-side price check at several levels: tomycurr turning a price text into a digit
 * string, the fake-control answer read from the console, the whole decision on a buy-price answer
 * with its log lines, timers and beep, and the pure check_spread rules and the order in which they
 * apply. Each rule is tested through the robot's console input where the robot acts on it, and
 * through check_spread where only the verdict matters. The last test shows that a missing or
 * throwing beep never stops a purchase.
 */
#include "test_automation.h"

#include "core/automation/price_check.h"
#include "automation_rig.h"

#include <QTest>

// Without this declaration SpreadVerdict could not be a QTest column type or be read back with
// QFETCH.
Q_DECLARE_METATYPE(rx42::SpreadVerdict)

using namespace rx42;
using namespace rx42::testing;

// tomycurr drops every '.' and ',' and keeps every other character in order, spaces, signs and
// letters included, so "1,234.56" gives "123456". An input left with no characters gives "0".
void PriceCheckTest::tomycurr_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digits");

    QTest::newRow("both separators") << "1,234.56" << "123456";
    QTest::newRow("empty") << "" << "0";
    QTest::newRow("lone point") << "." << "0";
    QTest::newRow("point and comma") << ".," << "0";
    QTest::newRow("inner space stays") << "12 345" << "12 345";
    QTest::newRow("sign and decimals") << "-0,50" << "-050";
    QTest::newRow("other characters kept in order") << "$9.5a" << "$95a";
}

void PriceCheckTest::tomycurr()
{
    QFETCH(QString, text);
    QFETCH(QString, digits);
    QCOMPARE(rx42::tomycurr(text), digits);
}

// The answer is fake when its whole trimmed text is an integer within [lower, upper], bounds
// included. Text with any letter counts as 0, which is why the "25abc" row uses a lower bound of
// 1. The log line shows the trimmed answer.
void PriceCheckTest::fake_control_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<bool>("fake");
    QTest::addColumn<QString>("line");

    QTest::newRow("below the band") << "19" << 20 << 30 << false << "Фейк-контроль - 19";
    QTest::newRow("lower bound") << "20" << 20 << 30 << true << "Фейк-контроль - 20";
    QTest::newRow("inside") << "25" << 20 << 30 << true << "Фейк-контроль - 25";
    QTest::newRow("upper bound") << "30" << 20 << 30 << true << "Фейк-контроль - 30";
    QTest::newRow("above the band") << "31" << 20 << 30 << false << "Фейк-контроль - 31";
    QTest::newRow("blanks around") << " 25\t\n" << 20 << 30 << true << "Фейк-контроль - 25";
    QTest::newRow("letters count as 0") << "abc" << 20 << 30 << false << "Фейк-контроль - abc";
    QTest::newRow("digits then letters count as 0") << "25abc" << 1 << 30 << false << "Фейк-контроль - 25abc";
    QTest::newRow("empty answer") << "" << 20 << 30 << false << "Фейк-контроль - ";
    // With lower 30 and upper 20 no value fits, so even 25 is not fake.
    QTest::newRow("reversed bounds make an empty band") << "25" << 30 << 20 << false << "Фейк-контроль - 25";
}

void PriceCheckTest::fake_control()
{
    QFETCH(QString, answer);
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(bool, fake);
    QFETCH(QString, line);

    AutomationRig rig;
    rig.ui.se_fake_low.set_value(lower);
    rig.ui.se_fake_high.set_value(upper);
    rig.robot.fake_found = !fake;  // every fake control overwrites the last result
    // The answer is expected to be taken as a fake-control reading only while wait_orders is set,
    // and taking it clears the flag.
    rig.robot.wait_orders = true;
    rig.robot.take_console_line(answer);

    QCOMPARE(rig.robot.fake_found, fake);
    QVERIFY(!rig.robot.wait_orders);
    QCOMPARE(rig.messages(), QStringList{line});
}

// Rows for one buy-price answer. The sell text sits in e_cell_price, porog is the threshold, and
// purchase says whether Timer_buy should start. A purchase needs sell minus buy, as digit strings,
// to be strictly greater than the threshold.
void PriceCheckTest::decision_data()
{
    QTest::addColumn<QString>("sell");
    QTest::addColumn<QString>("buy");
    QTest::addColumn<QString>("porog");
    QTest::addColumn<bool>("fake");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("purchase");

    const auto checked = [](const QString& sell, const QString& buy) {
        return "Проверяем цены - продажа=" + sell + " покупка=" + buy;
    };

    // 9550 - 9500 = 50, and "0,50" also reads as 50. 50 is not greater than 50, so only the check
    // line is logged.
    QTest::newRow("spread equal to threshold") << "95,50" << "95,00" << "0,50" << false << true
                                               << QStringList{checked("95,50", "95,00")} << false;
    QTest::newRow("spread above threshold")
        << "95,50" << "95,00" << "0,49" << false << true
        << QStringList{checked("95,50", "95,00"), "9550-9500>049,запускаем покупку! "} << true;
    QTest::newRow("passing check without sound")
        << "95,50" << "95,00" << "0,49" << false << false
        << QStringList{checked("95,50", "95,00"), "9550-9500>049,запускаем покупку! "} << true;
    // The spread would buy, but a fake offer stops the purchase without any extra line.
    QTest::newRow("fake offer") << "95,50" << "95,00" << "0,49" << true << true
                                << QStringList{checked("95,50", "95,00")} << false;
    // 94 - 95 = -1, and -1 is not greater than 0.
    QTest::newRow("sell below buy") << "94" << "95" << "0" << false << true << QStringList{checked("94", "95")} << false;
    // A threshold below zero buys spreads below zero, at a loss (-100 bought a spread of -99): the
    // check never buys on one, whatever the spread, and says why.
    const QString below_zero = "Покупка отклонена - порог ниже нуля, покупка была бы в убыток: порог=";
    QTest::newRow("threshold below zero, spread below zero")
        << "9401" << "9500" << "-100" << false << true << QStringList{checked("9401", "9500"), below_zero + "-100"}
        << false;
    QTest::newRow("threshold below zero, spread above zero")
        << "96,00" << "95,00" << " -0,50 " << false << true << QStringList{checked("96,00", "95,00"), below_zero + "-0,50"}
        << false;
    // Even the lowest 32-bit threshold is turned away by the below-zero rule before any spread is
    // bought.
    QTest::newRow("lowest threshold")
        << "1" << "2147483647" << "-2147483648" << false << true
        << QStringList{checked("1", "2147483647"), below_zero + "-2147483648"} << false;
    // "-0,00" gives "-000", which is zero and not below zero. So 9501 - 9500 = 1 is above it and
    // the row buys.
    QTest::newRow("threshold minus zero")
        << "95,01" << "95,00" << "-0,00" << false << true
        << QStringList{checked("95,01", "95,00"), "9501-9500>-000,запускаем покупку! "} << true;
    // 2147483647 - 1 = 2147483646, one above the threshold. All three values fit in 32 bits.
    QTest::newRow("largest prices")
        << "2147483647" << "1" << "2147483645" << false << true
        << QStringList{checked("2147483647", "1"), "2147483647-1>2147483645,запускаем покупку! "} << true;
    QTest::newRow("different decimals")
        << "96.00" << "95.5" << "50,00" << false << true
        << QStringList{checked("96.00", "95.5"),
                       "Покупка отклонена - разное число знаков после разделителя: продажа=96.00 покупка=95.5"}
        << false;
    QTest::newRow("negative sell-side price")
        << "-96.00" << "200.00" << "50,00" << false << true
        << QStringList{checked("-96.00", "200.00"), "Покупка отклонена - цена не выше нуля: продажа=-96.00 покупка=200.00"}
        << false;
    QTest::newRow("blanks around every text")
        << " 96,00 " << "\t95,00 " << " 0,50 " << false << true
        << QStringList{checked("96,00", "95,00"), "9600-9500>050,запускаем покупку! "} << true;
    // A missing sell price or a blank threshold ends the check silently, with no log line and no
    // purchase.
    QTest::newRow("no sell-side price yet") << "" << "95,00" << "0,50" << false << true << QStringList{} << false;
    QTest::newRow("blank threshold") << "96,00" << "95,00" << "  " << false << true << QStringList{} << false;
    // An empty or blank answer counts as not a number. The message shows the trimmed text.
    QTest::newRow("empty answer") << "96,00" << "" << "0,50" << false << true
                                  << QStringList{"Проверка цен невозможна - не число: покупка="} << false;
    QTest::newRow("blank answer") << "96,00" << " " << "0,50" << false << true
                                  << QStringList{"Проверка цен невозможна - не число: покупка="} << false;
    // tomycurr keeps the inner space, so "12 345" is not a number.
    QTest::newRow("unreadable buy price")
        << "96,00" << "12 345" << "0,50" << false << true
        << QStringList{"Проверка цен невозможна - не число: покупка=12 345"} << false;
    QTest::newRow("unreadable sell price")
        << "$96.00" << "95,00" << "0,50" << false << true
        << QStringList{"Проверка цен невозможна - не число: продажа=$96.00"} << false;
    // The value is one above the largest 32-bit integer, so the threshold is not a number.
    QTest::newRow("threshold beyond 32 bits")
        << "96,00" << "95,00" << "2147483648" << false << true
        << QStringList{"Проверка цен невозможна - не число: порог=2147483648"} << false;
}

// The answer should be shown untouched. A purchase starts Timer_buy and stops the switcher and
// cell-price timers. Any other outcome leaves those two timers running and starts nothing. A beep
// comes only on a purchase with sound ticked.
void PriceCheckTest::decision()
{
    QFETCH(QString, sell);
    QFETCH(QString, buy);
    QFETCH(QString, porog);
    QFETCH(bool, fake);
    QFETCH(bool, sound);
    QFETCH(QStringList, lines);
    QFETCH(bool, purchase);

    AutomationRig rig;
    rig.ui.e_cell_price.set_text(sell);
    rig.ui.e_threshold.set_text(porog);
    rig.ui.chbx_sound.set_checked(sound);
    rig.robot.fake_found = fake;
    // Both timers start enabled, so the purchase rows can show that the timers were stopped and
    // the other rows that they kept running.
    rig.robot.timers.Timer_switcher.enable();
    rig.robot.timers.timer_cell_price.enable();
    rig.robot.wait_buy_price = true;

    rig.robot.take_console_line(buy);

    QCOMPARE(rig.ui.e_buy_price.text(), buy);  // shown as the page gave it
    QCOMPARE(rig.messages(), lines);
    QVERIFY(!rig.robot.wait_buy_price);
    QCOMPARE(rig.robot.timers.Timer_buy.enabled(), purchase);
    QCOMPARE(rig.robot.timers.Timer_switcher.enabled(), !purchase);
    QCOMPARE(rig.robot.timers.timer_cell_price.enabled(), !purchase);
    QCOMPARE(rig.beeps, purchase && sound ? 1 : 0);
    QVERIFY(rig.errors.isEmpty() && rig.dialogs.messages.isEmpty());
}

// The rules of the buy-side check on plain texts, as the live check and a replay apply them: two
// prices are compared as digit strings only where both have the same number of digits after
// their last separator, and only prices above zero are compared at all.
void PriceCheckTest::spread_rules_data()
{
    QTest::addColumn<QString>("sell");
    QTest::addColumn<QString>("buy");
    QTest::addColumn<QString>("porog");
    QTest::addColumn<bool>("fake");
    QTest::addColumn<SpreadVerdict>("verdict");

    const SpreadVerdict differ = SpreadVerdict::layouts_differ;
    const SpreadVerdict no_price = SpreadVerdict::not_a_price;
    // In each pair the two prices have a different number of digits after their last separator.
    // For example, "250,880.5" has one and "250,900.00" has two, and "96,00" against "95.5" is two
    // against one.
    const struct {
        const char* sell;
        const char* buy;
    } pairs[] = {
        {"96.00", "95.5"}, {"96.00", "95"}, {"250,900.00", "250,880.5"}, {"96,00", "95.5"}, {"96.5", "95.00"},
    };
    for (const auto& pair : pairs) {
        // Each pair is added both ways round. A third row adds a fake flag and a zero threshold,
        // to show that layouts_differ is decided before the fake and threshold checks.
        QTest::addRow("%s against %s", pair.sell, pair.buy) << pair.sell << pair.buy << "50,00" << false << differ;
        QTest::addRow("%s against %s", pair.buy, pair.sell) << pair.buy << pair.sell << "50,00" << false << differ;
        QTest::addRow("%s against %s, fake", pair.sell, pair.buy) << pair.sell << pair.buy << "0" << true << differ;
    }
    QTest::newRow("negative sell") << "-96.00" << "200.00" << "50,00" << false << no_price;
    QTest::newRow("negative buy") << "200.00" << "-96.00" << "50,00" << false << no_price;
    // A zero price is not a price. So is ".", which tomycurr turns into "0".
    QTest::newRow("zero sell") << "0.00" << "95.00" << "0" << false << no_price;
    QTest::newRow("zero buy") << "96.00" << "0.00" << "0,50" << false << no_price;
    QTest::newRow("zero without digits") << "96" << "." << "0" << false << no_price;
    // A negative price gives not_a_price even when the layouts differ, so the price check comes
    // before the layout check.
    QTest::newRow("negative price of another layout") << "-96.00" << "95.5" << "0" << false << no_price;
    // An unreadable price outranks a price that is not above zero.
    QTest::newRow("no number before no price") << "-96.00" << "9x" << "0" << false << SpreadVerdict::not_a_number;

    QTest::newRow("equal layouts, wide") << "96.00" << "95.00" << "0,50" << false << SpreadVerdict::buy;
    QTest::newRow("equal layouts, at the threshold") << "95.50" << "95.00" << "0,50" << false
                                                     << SpreadVerdict::spread_too_small;
    QTest::newRow("equal layouts, fake") << "96.00" << "95.00" << "0,50" << true << SpreadVerdict::fake;
    QTest::newRow("grouped, same decimals") << "250,900.00" << "250,880.00" << "0,50" << false << SpreadVerdict::buy;
    // Only the count of decimals must match, not the separator character.
    QTest::newRow("other separators, same decimals") << "96,00" << "95.00" << "0,50" << false << SpreadVerdict::buy;
    QTest::newRow("whole numbers") << "96" << "95" << "0" << false << SpreadVerdict::buy;
    const SpreadVerdict below_zero = SpreadVerdict::threshold_below_zero;
    QTest::newRow("threshold below zero, spread -99") << "9401" << "9500" << "-100" << false << below_zero;
    QTest::newRow("threshold below zero, wide spread") << "96.00" << "95.00" << "-0,01" << false << below_zero;
    // A threshold below zero outranks a negative price, and an unreadable price outranks both.
    QTest::newRow("threshold below zero before no price") << "-96.00" << "95.00" << "-1" << false << below_zero;
    QTest::newRow("no number before threshold below zero") << "96.00" << "9x" << "-1" << false
                                                           << SpreadVerdict::not_a_number;
    QTest::newRow("threshold minus zero") << "96.00" << "95.00" << "-0" << false << SpreadVerdict::buy;
    // The threshold needs no matching layout: "1" is compared with the spread 9600 - 9500 = 100
    // and is passed.
    QTest::newRow("threshold of other decimals") << "96.00" << "95.00" << "1" << false << SpreadVerdict::buy;
    // Blanks are trimmed before the layouts are compared, so this is still two decimals against
    // one.
    QTest::newRow("blanks around") << " 96.00\t" << "\n95.5 " << "0" << false << differ;
    QTest::newRow("no sell-side price") << "" << "95.00" << "0" << false << SpreadVerdict::incomplete;
}

// check_spread is called without the robot. Where compared() holds, the texts it returns must be
// the trimmed inputs.
void PriceCheckTest::spread_rules()
{
    QFETCH(QString, sell);
    QFETCH(QString, buy);
    QFETCH(QString, porog);
    QFETCH(bool, fake);
    QFETCH(SpreadVerdict, verdict);

    const SpreadCheck check = check_spread(sell, buy, porog, fake);
    QCOMPARE(check.verdict, verdict);
    if (check.compared()) {
        QCOMPARE(check.sell_text, trim_blanks(sell));
        QCOMPARE(check.buy_text, trim_blanks(buy));
    }
}

// Both the empty beep function and one that throws must still leave Timer_buy running after a
// passing check.
void PriceCheckTest::silent_machine_still_buys()
{
    SimulatedScheduler clock;
    ScriptedPage page(clock);
    PlainTradingControls ui;
    TradingControls controls = ui.controls();
    TestDialogs dialogs;
    const auto failing_beep = [] { throw std::runtime_error("no sound device"); };
    // The first pass gives no beep function and the second gives one that throws. Each pass builds
    // a fresh robot on the same controls, so the texts and flags are set again each time.
    for (const std::function<void()>& beep : {std::function<void()>(), std::function<void()>(failing_beep)}) {
        TradingAutomation robot(clock, page, controls, dialogs, {}, beep);
        ui.chbx_sound.set_checked(true);
        ui.e_cell_price.set_text("96,00");
        ui.e_threshold.set_text("0,50");
        robot.wait_buy_price = true;
        robot.take_console_line("95,00");
        QVERIFY(robot.timers.Timer_buy.enabled());
    }
}
