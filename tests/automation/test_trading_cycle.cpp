#include "test_automation.h"

#include "automation_rig.h"

#include "core/automation/page_scripts.h"
#include "core/settings/settings_file.h"

#include <QSignalSpy>
#include <QTest>

using namespace rx42;
using namespace rx42::testing;

namespace {

int count_of(const QStringList& list, const QString& prefix)
{
    int n = 0;
    for (const QString& s : list)
        n += s.startsWith(prefix) ? 1 : 0;
    return n;
}

QStringList only(const QStringList& list, const QString& prefix)
{
    QStringList out;
    for (const QString& s : list) {
        if (s.startsWith(prefix))
            out.append(s);
    }
    return out;
}

// "автомат" ticked without "автопокупка", the threshold typed, the currencies ticked, and ETH and
// BTC showing the same offer.
void watch_prices(AutomationRig& rig, const QString& threshold, const QStringList& currencies = {"ETH", "BTC"})
{
    rig.ui.chbx_auto.set_checked(true);
    rig.ui.e_threshold.set_text(threshold);
    rig.tick(currencies);
    rig.offer("ETH", "96,00", "95,00");
    rig.offer("BTC", "96,00", "95,00");
}

}  // namespace

void TradingCycleTest::transitions_data()
{
    QTest::addColumn<QString>("event");  // a handler pressed, or the timer that fires
    QTest::addColumn<bool>("automat");
    QTest::addColumn<bool>("autobuy");
    QTest::addColumn<QStringList>("currencies");
    QTest::addColumn<QStringList>("before");  // timers running before the event
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("sent");

    const QStringList none;
    const QStringList all = {"Timer_start", "timer_cell_price", "Timer_ff1", "Timer_buy_price", "Timer_ff2",
                             "Timer_switcher", "Timer_buy", "Timer_click_all", "Timer_buy_eth",
                             "Timer_curr_switcher"};

    QTest::newRow("search, no currency") << "btn_searchClick" << true << false << none << none
                                         << QStringList{"Timer_buy_price"} << none;
    QTest::newRow("search, one currency") << "btn_searchClick" << true << false << QStringList{"BTC"} << none
                                          << QStringList{"timer_cell_price"} << QStringList{"currency BTC"};
    QTest::newRow("search, two currencies")
        << "btn_searchClick" << true << false << QStringList{"ETH", "BTC"} << none
        << QStringList{"timer_cell_price", "Timer_curr_switcher"} << QStringList{"currency ETH"};
    QTest::newRow("search by hand, two currencies") << "btn_searchClick" << false << false
                                                    << QStringList{"ETH", "BTC"} << none
                                                    << QStringList{"Timer_buy_price"} << none;
    QTest::newRow("sell-side delay ends") << "timer_cell_price" << true << false << none << none
                                          << QStringList{"Timer_ff1"} << QStringList{"order count"};
    QTest::newRow("sell-side read") << "Timer_ff1" << true << false << none << none
                                    << QStringList{"Timer_buy_price", "Timer_switcher"} << QStringList{"price"};
    QTest::newRow("sell-side read by hand") << "Timer_ff1" << false << false << none << none << none
                                            << QStringList{"price"};
    QTest::newRow("buy-side delay ends") << "Timer_buy_price" << false << false << none << none
                                         << QStringList{"Timer_ff2"} << QStringList{"order count"};
    QTest::newRow("buy-side read") << "Timer_ff2" << true << false << none << none
                                   << QStringList{"timer_cell_price", "Timer_switcher"} << QStringList{"price"};
    QTest::newRow("buy-side read by hand") << "Timer_ff2" << false << false << none << none << none
                                           << QStringList{"price"};
    QTest::newRow("view switch") << "Timer_switcher" << true << true << none << none << none
                                 << QStringList{"view switch"};
    QTest::newRow("buy click ends the rotation")
        << "Timer_buy" << true << false << none << QStringList{"Timer_curr_switcher"}
        << QStringList{"Timer_click_all"} << QStringList{"view marks", "offer buy"};
    QTest::newRow("buy click by hand") << "Timer_buy" << false << true << none
                                       << QStringList{"Timer_curr_switcher"} << none
                                       << QStringList{"view marks", "offer buy"};
    QTest::newRow("all-amount click with автопокупка") << "Timer_click_all" << true << true << none << none
                                                       << QStringList{"Timer_buy_eth"}
                                                       << QStringList{"all amount"};
    QTest::newRow("all-amount click without автопокупка") << "Timer_click_all" << true << false << none << none
                                                          << none << QStringList{"all amount"};
    QTest::newRow("all-amount click, автопокупка without автомат")
        << "Timer_click_all" << false << true << none << none << none << QStringList{"all amount"};
    // The purchase form's amount is read first (the form empties at the click); after the click
    // the cycle goes on with a sell-side read.
    QTest::newRow("confirming click, then the cycle goes on")
        << "Timer_buy_eth" << true << true << none << none << QStringList{"timer_cell_price"}
        << QStringList{"pay amount", "confirm"};
    QTest::newRow("stop stops six timers")
        << "SpeedButton1Click" << true << true << none << all
        << QStringList{"Timer_ff1", "Timer_ff2", "Timer_switcher", "Timer_curr_switcher"} << none;
}

void TradingCycleTest::transitions()
{
    QFETCH(QString, event);
    QFETCH(bool, automat);
    QFETCH(bool, autobuy);
    QFETCH(QStringList, currencies);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, sent);

    AutomationRig rig;
    rig.ui.chbx_auto.set_checked(automat);
    rig.ui.chbx_autobuy.set_checked(autobuy);
    rig.tick(currencies);
    rig.offer("ETH", "96,00", "96,00");  // the reads find an offer (one that does not buy)
    // Long delays everywhere, so that only the event itself acts.
    for (WindowTimer* t : rig.all_timers())
        t->set_interval(60000);
    for (const QString& name : before)
        rig.timer(name)->enable();
    if (event == "timer_cell_price" || event == "Timer_ff1")
        rig.to_sell_view();  // as the cycle leaves it before its sell-side reads

    if (event == "btn_searchClick") {
        rig.robot.start_cycle();
    } else if (event == "SpeedButton1Click") {
        rig.robot.stop_cycle_at_users_request();
        QVERIFY(!rig.ui.chbx_auto.checked());
    } else {
        WindowTimer* fired = rig.timer(event);
        QVERIFY(fired);
        fired->set_interval(10);
        fired->enable();
        // The event and the page's answers to what it sent.
        rig.clock.advance(10 + rig.page.latency());
    }

    QCOMPARE(rig.running(), after);
    QCOMPARE(rig.page.received_names(), sent);
    QVERIFY(rig.errors.isEmpty());
}

void TradingCycleTest::start_loads_the_site()
{
    AutomationRig rig;
    rig.ui.grp_trading.set_enabled(false);
    rig.robot.curr_index = 3;

    rig.robot.open_site();
    QCOMPARE(rig.go_presses, 1);
    QCOMPARE(rig.robot.curr_index, 0);
    QCOMPARE(rig.messages(), QStringList{"Загружаем сайт"});
    QCOMPARE(rig.running(), QStringList{"Timer_start"});

    rig.clock.advance(1999);
    QVERIFY(!rig.ui.grp_trading.enabled());
    rig.clock.advance(1);
    QVERIFY(rig.ui.grp_trading.enabled());
    QCOMPARE(rig.running(), QStringList{});
}

void TradingCycleTest::full_cycle_with_two_currencies()
{
    AutomationRig rig;
    rig.arm_to_buy();
    rig.ui.chbx_sound.set_checked(true);
    rig.tick({"ETH", "BTC"});
    rig.offer("ETH", "96,00", "95,00", "12", "15");
    rig.offer("BTC", "1,00", "1,00");
    // Every delay at its creation value, except a rotation slow enough for a whole pass.
    rig.robot.timers.Timer_curr_switcher.set_interval(30000);

    // 1. Start.
    rig.robot.open_site();
    QCOMPARE(rig.go_presses, 1);
    rig.clock.advance(3000);
    QCOMPARE(rig.running(), QStringList{});

    // 2. Search: the currency change moves the cycle to the sell side.
    const qint64 s = rig.clock.now_ms();
    rig.robot.start_cycle();
    QCOMPARE(rig.running(), (QStringList{"timer_cell_price", "Timer_curr_switcher"}));
    QCOMPARE(rig.ui.lbl_currency.text(), QString("ETH"));
    QCOMPARE(rig.robot.curr_index, 1);

    // 3-10. Sell-side read (the page opens on its buy view: the switch first), view switch,
    // buy-side read, check passes.
    rig.clock.advance(17092);
    QCOMPARE(rig.ui.e_cell_price.text(), QString("96,00"));
    QCOMPARE(rig.ui.e_buy_price.text(), QString("95,00"));
    // The decision stops the rotation: the page stays on ETH until the chain ends.
    QCOMPARE(rig.running(), QStringList{"Timer_buy"});
    QCOMPARE(rig.beeps, 1);

    // 11. The buy click, once the page said it shows its buy view.
    rig.clock.advance(320);
    QCOMPARE(rig.running(), QStringList{"Timer_click_all"});

    // 12-13. All-amount and confirming clicks; then the cycle goes on: a sell-side read and the
    // rotation.
    rig.clock.advance(3600);
    QCOMPARE(rig.running(), (QStringList{"timer_cell_price", "Timer_curr_switcher"}));

    QStringList timeline;
    for (const ScriptedPage::Received& r : rig.page.received())
        timeline.append(QString::number(r.at_ms - s) + " " + r.name);
    QCOMPARE(timeline, (QStringList{"0 currency ETH", "7657 view switch", "8935 order count", "9235 price",
                                    "10513 view switch", "16772 order count", "17072 price", "17392 view marks",
                                    "17412 offer buy", "19612 all amount", "20866 pay amount", "20866 price",
                                    "20886 confirm", "20886 currency BTC"}));
    QCOMPARE(rig.page.clicks(), (QStringList{"currency ETH", "view switch", "view switch", "offer buy", "all amount",
                                             "confirm", "currency BTC"}));
    QCOMPARE(rig.page.purchase_clicks(), (QStringList{"offer buy ETH on the buy view", "all amount ETH on the buy view",
                                                      "confirm ETH on the buy view"}));
    QCOMPARE(rig.messages(), (QStringList{"Загружаем сайт", "Запускаем цикл проверки цен", "Меняем тип валюты",
                                          "Фейк-контроль - 12", "Фейк-контроль - 15",
                                          "Проверяем цены - продажа=96,00 покупка=95,00",
                                          "9600-9500>050,запускаем покупку! ",
                                          "Куплено: ETH по 95.00, 5000.00 RUB, оплатить до 09:20",
                                          "Покупка сделана - цикл проверки цен продолжается", "Меняем тип валюты"}));
    QVERIFY(rig.errors.isEmpty());
}

void TradingCycleTest::rotation_against_read_delays_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("sell_delay");
    QTest::addColumn<int>("buy_delay");
    QTest::addColumn<bool>("price_reads");
    QTest::addColumn<int>("checks");  // 1: some check completes, 0: none, -1: either
    QTest::addColumn<int>("raise");   // by how much the protocol says to raise the rotation; 0: no line

    // The page opens on its buy view: the first sell-side read after a change clicks the switch and
    // waits for it (Timer_switcher's 1278 ms) before it reads; one check then takes the sell-side
    // delay, 1278, 300, the buy-side delay, 300 and 250 for the answer: 12964 ms with 5369 and 5467.
    QTest::newRow("creation intervals: no price is ever read") << 1278 << 7657 << 7537 << false << 0 << 16044;
    QTest::newRow("the former shown defaults: sell side only") << 8000 << 5369 << 5467 << true << 0 << 4964;
    QTest::newRow("one check exactly") << 12964 << 5369 << 5467 << true << 1 << 0;
    QTest::newRow("a millisecond short") << 12963 << 5369 << 5467 << true << -1 << 1;
    QTest::newRow("rotation longer than both reads and a switch") << 14000 << 5369 << 5467 << true << 1 << 0;
    // A buy-side delay shorter than the switch's: the read clicks the switch itself and waits for it.
    QTest::newRow("buy read before the switch: one check exactly") << 4906 << 1000 << 500 << true << 1 << 0;
    QTest::newRow("buy read before the switch: short") << 4905 << 1000 << 500 << true << -1 << 1;
}

void TradingCycleTest::rotation_against_read_delays()
{
    QFETCH(int, rotation);
    QFETCH(int, sell_delay);
    QFETCH(int, buy_delay);
    QFETCH(bool, price_reads);
    QFETCH(int, checks);
    QFETCH(int, raise);

    AutomationRig rig;
    watch_prices(rig, "1000000");
    rig.robot.timers.Timer_curr_switcher.set_interval(rotation);
    rig.robot.timers.timer_cell_price.set_interval(sell_delay);
    rig.robot.timers.Timer_buy_price.set_interval(buy_delay);
    const qint64 floor = rotation_floor_ms(sell_delay, 1278, buy_delay);
    QVERIFY(raise ? floor == rotation + raise : floor <= rotation);

    rig.robot.start_cycle();
    rig.clock.advance(60000);

    const QStringList names = rig.page.received_names();
    QCOMPARE(names.contains("price"), price_reads);
    if (checks >= 0)
        QCOMPARE(count_of(rig.messages(), "Проверяем цены") > 0, checks == 1);
    // Said once for these intervals, however often the currency changes.
    const QStringList said = only(rig.messages(), "Переключатель валют");
    if (raise == 0) {
        QCOMPARE(said, QStringList{});
    } else {
        QCOMPARE(said, QStringList{QStringLiteral("Переключатель валют %1 мс короче одной проверки цен (%2 мс: чтение "
                                                  "продажи, переключение, чтение покупки) - ни одна проверка не "
                                                  "завершится; увеличьте его хотя бы на %3 мс")
                                       .arg(rotation)
                                       .arg(rotation + raise)
                                       .arg(raise)});
    }

    QStringList expected_changes;
    for (int i = 0; i <= 60000 / rotation; ++i)
        expected_changes.append(i % 2 == 0 ? "currency ETH" : "currency BTC");
    QCOMPARE(only(names, "currency"), expected_changes);

    // Other intervals in effect (a save) are said again when still too short.
    if (raise != 0) {
        rig.robot.timers.Timer_curr_switcher.set_interval(rotation + 1);
        rig.clock.advance(rotation + 1);
        QCOMPARE(only(rig.messages(), "Переключатель валют").size(), raise == 1 ? 1 : 2);
    }
}

void TradingCycleTest::cycle_without_rotation_data()
{
    QTest::addColumn<QStringList>("currencies");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("page_currency");

    QTest::newRow("no currency: starts on the buy side, the view the page opens with")
        << QStringList{} << "order count" << "___" << "ETH";
    QTest::newRow("one currency: one change") << QStringList{"BTC"} << "currency BTC" << "BTC" << "BTC";
}

void TradingCycleTest::cycle_without_rotation()
{
    QFETCH(QStringList, currencies);
    QFETCH(QString, first);
    QFETCH(QString, label);
    QFETCH(QString, page_currency);

    AutomationRig rig;
    watch_prices(rig, "1000000", currencies);

    rig.robot.start_cycle();
    QVERIFY(!rig.robot.timers.Timer_curr_switcher.enabled());
    rig.clock.advance(60000);

    const QStringList names = rig.page.received_names();
    QCOMPARE(names.value(0), first);
    QCOMPARE(count_of(names, "currency"), currencies.size());
    QCOMPARE(rig.page.currency(), page_currency);
    QCOMPARE(rig.ui.lbl_currency.text(), label);
    QCOMPARE(rig.robot.curr_index, 0);
    QVERIFY(!rig.robot.timers.Timer_curr_switcher.enabled());
    QVERIFY2(count_of(rig.messages(), "Проверяем цены") >= 2, qPrintable(rig.messages().join('\n')));
}

void TradingCycleTest::search_by_hand_runs_one_buy_side_read()
{
    AutomationRig rig;
    rig.tick({"ETH", "BTC"});  // no currency change without "автомат"
    rig.offer("ETH", "95,00", "94,00", "12", "15");
    rig.ui.e_cell_price.set_text("96,00");
    rig.ui.e_threshold.set_text("5,00");

    rig.robot.start_cycle();
    rig.clock.advance(60000);

    QCOMPARE(rig.page.received_names(), (QStringList{"order count", "price"}));
    // Both reads on the buy view, the view the page opens with.
    QCOMPARE(rig.messages(), (QStringList{"Запускаем цикл проверки цен", "Фейк-контроль - 15",
                                          "Проверяем цены - продажа=96,00 покупка=94,00"}));
    QCOMPARE(rig.clock.pending(), std::size_t(0));
}

void TradingCycleTest::stop_during_rotation_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("sell_delay");
    QTest::addColumn<QStringList>("scripts_after_stop");

    QTest::newRow("sell-side delay shorter than the rotation")
        << 8000 << 5369 << QStringList{"currency BTC", "currency ETH", "order count", "price", "view switch"};
    QTest::newRow("creation intervals") << 1278 << 7657 << QStringList{"currency BTC", "currency ETH"};
}

void TradingCycleTest::stop_during_rotation()
{
    QFETCH(int, rotation);
    QFETCH(int, sell_delay);
    QFETCH(QStringList, scripts_after_stop);

    AutomationRig rig;
    watch_prices(rig, "0");
    rig.robot.timers.Timer_curr_switcher.set_interval(rotation);
    rig.robot.timers.timer_cell_price.set_interval(sell_delay);

    rig.robot.start_cycle();
    rig.clock.advance(20000);
    rig.robot.stop_cycle_at_users_request();
    rig.page.clear_log();
    const qsizetype lines_before = rig.messages().size();
    rig.clock.advance(40000);

    QStringList names = rig.page.received_names();
    QCOMPARE(count_of(names, "currency"), 40000 / rotation);  // the rotation goes on
    names.removeDuplicates();
    names.sort();
    QCOMPARE(names, scripts_after_stop);
    QCOMPARE(count_of(rig.messages().mid(lines_before), "Проверяем цены"), 0);
    QVERIFY(rig.robot.timers.Timer_curr_switcher.enabled());
}

void TradingCycleTest::purchase_chain_after_passing_check_data()
{
    QTest::addColumn<bool>("automat");
    QTest::addColumn<bool>("autobuy");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("last_line");
    QTest::addColumn<QStringList>("running");  // once the chain's delays are over

    const QString decided = QStringLiteral("9600-9500>050,запускаем покупку! ");
    QTest::newRow("автомат and автопокупка: the cycle goes on")
        << true << true << QStringList{"offer buy", "all amount", "confirm"}
        << "Покупка сделана - цикл проверки цен продолжается" << QStringList{"timer_cell_price"};
    // The filled form waits for a confirming click by hand, and so does the cycle.
    QTest::newRow("автопокупка unticked: ends after the all-amount click")
        << true << false << QStringList{"offer buy", "all amount"} << decided << QStringList{};
    QTest::newRow("автомат unticked: only the offer's buy button")
        << false << true << QStringList{"offer buy"} << decided << QStringList{};
}

void TradingCycleTest::purchase_chain_after_passing_check()
{
    QFETCH(bool, automat);
    QFETCH(bool, autobuy);
    QFETCH(QStringList, clicks);
    QFETCH(QString, last_line);
    QFETCH(QStringList, running);

    AutomationRig rig;
    rig.ui.chbx_auto.set_checked(automat);
    rig.ui.chbx_autobuy.set_checked(autobuy);
    rig.ui.e_cell_price.set_text("96,00");
    rig.ui.e_threshold.set_text("0,50");
    rig.offer("ETH", "95,00", "95,00");
    rig.to_buy_view();

    rig.robot.read_buy_price();
    rig.clock.advance(4000);  // the chain's delays at their creation values: 3.8 s

    QCOMPARE(rig.page.clicks(), clicks);
    QCOMPARE(rig.messages().last(), last_line);
    QCOMPARE(rig.running(), running);
}

// Stop leaves the expectation flags as they are: a buy-side answer on its way when stop is pressed
// is still checked, and a passing check still clicks the offer's buy button, and only that.
void TradingCycleTest::stop_clears_no_expectation_flag()
{
    AutomationRig rig;
    rig.arm_to_buy();
    rig.ui.e_cell_price.set_text("96,00");
    rig.offer("ETH", "95,00", "95,00");
    rig.to_buy_view();
    rig.page.set_latency(200);
    rig.robot.wait_orders = rig.robot.wait_cell_price = rig.robot.wait_html = true;
    rig.robot.read_buy_price();

    rig.robot.stop_cycle_at_users_request();
    QVERIFY(rig.robot.wait_orders && rig.robot.wait_buy_price && rig.robot.wait_cell_price && rig.robot.wait_html);

    rig.robot.wait_orders = rig.robot.wait_cell_price = rig.robot.wait_html = false;
    rig.clock.advance(60000);
    QCOMPARE(rig.messages(), (QStringList{"Цикл остановлен: кнопка \"Остановить цикл\"",
                                          "Проверяем цены - продажа=96,00 покупка=95,00",
                                          "9600-9500>050,запускаем покупку! "}));
    QCOMPARE(rig.page.clicks(), QStringList{"offer buy"});
}

// A step pressed by hand while its follow-up timer runs sends its script again; the running timer
// is not started afresh, and each answer finds the flag its own press set.
void TradingCycleTest::step_pressed_twice_while_the_cycle_runs()
{
    AutomationRig rig;
    rig.ui.chbx_auto.set_checked(true);
    rig.offer("ETH", "96,00", "95,00", "12");
    rig.to_sell_view();
    const qint64 s = rig.clock.now_ms();

    rig.robot.read_sell_order_count();
    rig.clock.advance(100);
    rig.robot.read_sell_order_count();
    rig.clock.advance(400);

    QStringList timeline;
    for (const ScriptedPage::Received& r : rig.page.received())
        timeline.append(QString::number(r.at_ms - s) + " " + r.name);
    QCOMPARE(timeline, (QStringList{"0 order count", "100 order count", "300 price"}));
    QCOMPARE(rig.messages(), (QStringList{"Фейк-контроль - 12", "Фейк-контроль - 12"}));
    QCOMPARE(rig.ui.e_cell_price.text(), QString("96,00"));
    QCOMPARE(rig.running(), (QStringList{"Timer_buy_price", "Timer_switcher"}));
}

// The decision stops the currency rotation: no currency change comes between the checked prices
// and the chain's clicks. A chain stopped before its buy click gives the rotation back; stopped
// after the buy click it stays stopped, as the buy click always stopped it; a chain that ends in
// its confirming click gives the cycle back, the rotation with it.
void TradingCycleTest::decision_holds_the_rotation_data()
{
    QTest::addColumn<int>("stop_at");  // ms after search; 0: no stop
    QTest::addColumn<bool>("by_key");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("rotating");

    // The sell-side read at 1000 finds the page on its buy view and clicks the switch first; the
    // decision comes at 3020, the rotation would fire at 3200, the buy click comes at 5040 (once
    // the page said it shows its buy view).
    const QStringList read = {"currency ETH", "view switch", "view switch"};
    // Confirmed at 6060, and the rotation moves on to the next currency at once; the sell-side
    // read that follows finds the buy view and clicks the switch.
    QTest::newRow("chain runs to its end")
        << 0 << false << read + QStringList{"offer buy", "all amount", "confirm", "currency BTC", "view switch"} << true;
    // The rotation given back changes the currency at 6200; the sell-side read that follows finds
    // the buy view and clicks the switch at 7200.
    QTest::newRow("stop before the buy click") << 3500 << false << read + QStringList{"currency BTC", "view switch"}
                                               << true;
    QTest::newRow("stop key before the buy click")
        << 3500 << true << read + QStringList{"currency BTC", "view switch"} << true;
    QTest::newRow("stop after the buy click") << 5500 << false << read + QStringList{"offer buy"} << false;
}

void TradingCycleTest::decision_holds_the_rotation()
{
    QFETCH(int, stop_at);
    QFETCH(bool, by_key);
    QFETCH(QStringList, clicks);
    QFETCH(bool, rotating);

    AutomationRig rig;
    rig.arm_to_buy();
    rig.tick({"ETH", "BTC"});
    rig.offer("ETH", "96,00", "95,00");
    rig.offer("BTC", "1,00", "1,00");
    TradingTimers& t = rig.robot.timers;
    t.timer_cell_price.set_interval(1000);
    t.Timer_buy_price.set_interval(1000);
    t.Timer_switcher.set_interval(400);
    t.Timer_curr_switcher.set_interval(3200);
    t.Timer_buy.set_interval(2000);
    t.Timer_click_all.set_interval(500);
    t.Timer_buy_eth.set_interval(500);

    rig.robot.start_cycle();
    rig.clock.advance(3020);
    QVERIFY(t.Timer_buy.enabled());
    QVERIFY(!t.Timer_curr_switcher.enabled());
    if (stop_at) {
        rig.clock.advance(stop_at - rig.clock.now_ms());
        by_key ? rig.robot.stop_key_pressed() : rig.robot.stop_cycle_at_users_request();
    }
    rig.clock.advance(8000 - rig.clock.now_ms());

    QCOMPARE(rig.page.clicks(), clicks);
    QCOMPARE(t.Timer_curr_switcher.enabled(), rotating);
    QVERIFY(rig.errors.isEmpty());
}

// A purchase cancelled at the re-check of its price lets the rotation go on: the next currency is
// checked. (The rotation used to start its whole interval afresh after each cancel; a currency
// that passed every check but was cancelled every time kept the page for good.)
void TradingCycleTest::cancelled_purchase_lets_the_rotation_go_on()
{
    AutomationRig rig;
    rig.arm_to_buy();
    rig.tick({"ETH", "BTC"});
    rig.offer("ETH", "96,00", "95,00");
    rig.offer("BTC", "96,00", "96,00");
    TradingTimers& t = rig.robot.timers;
    t.timer_cell_price.set_interval(1000);
    t.Timer_buy_price.set_interval(1000);
    t.Timer_switcher.set_interval(400);
    t.Timer_curr_switcher.set_interval(30000);
    t.Timer_buy.set_interval(500);
    t.Timer_click_all.set_interval(500);
    t.Timer_buy_eth.set_interval(500);
    // ETH's price moves once its buy button is clicked, every time: each purchase is cancelled.
    bool moved = false;
    rig.robot.on_script_sent = [&](const QString& code) {
        if (code != rx42::page_scripts::offer_buy_click_script())
            return;
        moved = !moved;
        rig.page.set_price("ETH", ScriptedPage::View::Buy, moved ? "95,10" : "95,00");
    };

    rig.robot.start_cycle();
    rig.clock.advance(3 * 60000);

    const QStringList messages = rig.messages();
    QVERIFY2(count_of(messages, "Покупка отменена - цена изменилась") >= 1, qPrintable(messages.join('\n')));
    QVERIFY2(rig.page.clicks().contains("currency BTC"), qPrintable(messages.join('\n')));
    QVERIFY(messages.contains("Проверяем цены - продажа=96,00 покупка=96,00"));  // BTC checked
    QVERIFY(rig.page.purchase_clicks().filter("confirm").isEmpty());
    QVERIFY(rig.errors.isEmpty());
}

// A sign-in form in place of the offers: one line names it at once, nothing is clicked at the page
// while it lasts, the reads' "нет данных" lines are written once and counted; when the offers come
// back a line says so with the count, the view is asked again and the cycle checks both sides as
// before, on their own views.
void TradingCycleTest::page_without_offers_is_named_and_not_clicked_at()
{
    AutomationRig rig;
    rig.arm_to_buy("5,00");  // no purchase: the spread stays below
    rig.tick({"ETH", "BTC"});
    rig.offer("ETH", "96,00", "95,00");
    rig.offer("BTC", "96,50", "95,50");
    TradingTimers& t = rig.robot.timers;
    t.timer_cell_price.set_interval(1000);
    t.Timer_buy_price.set_interval(1000);
    t.Timer_switcher.set_interval(400);
    t.Timer_curr_switcher.set_interval(6000);
    QList<std::pair<bool, QString>> told;
    rig.robot.on_offers_state = [&told](bool gone, const QString& line) { told.append({gone, line}); };
    QSignalSpy signed_out(&rig.robot.events(), &rx42::RobotEvents::page_signed_out);

    rig.robot.start_cycle();
    rig.clock.advance(20000);
    QVERIFY(count_of(rig.messages(), "Проверяем цены") >= 2);

    // Signed out: the page shows a form instead of its offers.
    for (const QString& currency : {"ETH", "BTC"}) {
        for (const ScriptedPage::View view : {ScriptedPage::View::Sell, ScriptedPage::View::Buy}) {
            rig.page.remove_price(currency, view);
            rig.page.remove_order_count(currency, view);
        }
    }
    rig.page.set_marks({false, std::nullopt, false});
    const qsizetype before = rig.messages().size();
    rig.clock.advance(3000);
    const QStringList at_once = rig.messages().mid(before);
    QCOMPARE(count_of(at_once, "Нет списка предложений: вход в аккаунт?"), 1);
    QVERIFY(rig.robot.offers_gone());
    QCOMPARE(told, (QList<std::pair<bool, QString>>{{true, "Нет списка предложений: вход в аккаунт?"}}));
    // The owner hears of it where the notifications reach them.
    QCOMPARE(signed_out.size(), 1);
    QCOMPARE(signed_out.first().first().toString(), QString("Нет списка предложений: вход в аккаунт?"));

    // Minutes later: nothing clicked, nothing more written, the reads still going.
    rig.page.clear_log();
    const qsizetype named = rig.messages().size();
    rig.clock.advance(3 * 60000);
    QCOMPARE(rig.page.clicks(), QStringList{});
    QCOMPARE(rig.messages().size(), named);
    QVERIFY(count_of(rig.page.received_names(), "price") > 20);
    // Every line of the episode at most once.
    const QStringList episode = rig.messages().mid(before);
    for (const QString& line : episode)
        QCOMPARE(count_of(episode, line), 1);

    // Signed in again: the offers come back.
    rig.page.set_marks({});
    rig.offer("ETH", "96,00", "95,00");
    rig.offer("BTC", "96,50", "95,50");
    rig.clock.advance(30000);
    const QStringList after = rig.messages().mid(named);
    QVERIFY2(!after.isEmpty() && after.first().startsWith("Список предложений снова на странице (строк \"нет данных\" без списка: "),
             qPrintable(after.join('\n')));
    QVERIFY(after.first().section(": ", 1).chopped(1).toInt() > 20);
    QVERIFY(!rig.robot.offers_gone());
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.last().first, false);
    QCOMPARE(signed_out.size(), 1);
    // Both sides read on their own views again: no check with the sides swapped.
    const QStringList checks = only(after, "Проверяем цены");
    QVERIFY(checks.size() >= 2);
    for (const QString& check : checks)
        QVERIFY2(check == "Проверяем цены - продажа=96,00 покупка=95,00" || check == "Проверяем цены - продажа=96,50 покупка=95,50",
                 qPrintable(check));
    QVERIFY(rig.page.clicks().contains("view switch"));
    QVERIFY(rig.page.clicks().contains("currency BTC") || rig.page.clicks().contains("currency ETH"));
    QVERIFY(rig.errors.isEmpty());
}

// A page that shows no offers from its first read on (a sign-in form, a page still loading), met
// while the sell-side read waits for the switch: the reads go on, and when the offers come the
// cycle checks prices again.
void TradingCycleTest::offers_missing_from_the_start_come_back()
{
    AutomationRig rig;
    rig.arm_to_buy("5,00");
    rig.tick({"ETH", "BTC"});
    TradingTimers& t = rig.robot.timers;
    t.timer_cell_price.set_interval(1000);
    t.Timer_buy_price.set_interval(1000);
    t.Timer_switcher.set_interval(400);
    t.Timer_curr_switcher.set_interval(6000);
    rig.page.set_marks({false, std::nullopt, false});

    rig.robot.start_cycle();
    rig.clock.advance(20000);
    QVERIFY2(rig.robot.offers_gone(), qPrintable(rig.messages().join('\n')));

    rig.page.set_marks({});
    rig.offer("ETH", "96,00", "95,00");
    rig.offer("BTC", "96,50", "95,50");
    const qsizetype before = rig.messages().size();
    rig.clock.advance(30000);
    const QStringList after = rig.messages().mid(before);
    QVERIFY2(!rig.robot.offers_gone(), qPrintable(after.join('\n')));
    QVERIFY2(count_of(after, "Проверяем цены") >= 2, qPrintable(after.join('\n')));
    QVERIFY(rig.errors.isEmpty());
}

// A read that finds nothing on a page that still shows its offers (a price element redrawn at the
// wrong moment) writes its line as before and is no sign-out.
void TradingCycleTest::a_read_that_finds_nothing_once_is_no_sign_out()
{
    AutomationRig rig;
    rig.ui.chbx_auto.set_checked(true);
    rig.offer("ETH", "96,00", "95,00");
    rig.page.remove_price("ETH", ScriptedPage::View::Sell);
    rig.to_sell_view();
    rig.robot.timers.Timer_ff1.set_interval(300);

    rig.robot.read_sell_order_count();
    rig.clock.advance(400);

    QCOMPARE(rig.messages(), (QStringList{"Фейк-контроль - 12", "Цена продажи - нет данных"}));
    QCOMPARE(rig.page.received_names().last(), QString("view marks"));  // the page was asked, no click
    QVERIFY(!rig.robot.offers_gone());
}

// A first start without a settings file, three currencies: the timers run at the values the window
// shows, and each currency gets a completed check within its turn of the rotation.
void TradingCycleTest::first_start_checks_every_currency_within_its_turn()
{
    AutomationRig rig;
    timers_take_shown_values(rig.controls, rig.robot.timers);
    QCOMPARE(rig.robot.timers.Timer_curr_switcher.interval(), rig.ui.se_curr_switcher.value());
    watch_prices(rig, "1000000", {"ETH", "BNB", "BTC"});
    rig.offer("BNB", "96,00", "95,00");
    const int turn = rig.robot.timers.Timer_curr_switcher.interval();

    rig.robot.start_cycle();
    for (const char* currency : {"ETH", "BNB", "BTC"}) {
        const qsizetype before = rig.messages().size();
        QCOMPARE(rig.ui.lbl_currency.text(), QString::fromLatin1(currency));
        rig.clock.advance(turn);
        QVERIFY2(count_of(rig.messages().mid(before), "Проверяем цены") >= 1, currency);
    }
    QCOMPARE(only(rig.messages(), "Переключатель валют"), QStringList{});
}
