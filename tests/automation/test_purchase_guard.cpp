// The safety limits, the dry run and the stop key on simulated time: what reaches the page, what
// the protocol says, what happens to "автопокупка".

#include "automation_rig.h"
#include "test_automation.h"

#include "core/automation/page_scripts.h"

#include <QRegularExpression>
#include <QTest>

using namespace rx42;
using rx42::testing::AutomationRig;
using rx42::testing::ScriptedPage;

namespace {

constexpr qint64 kMinute = 60 * 1000;

// A rig with "автомат" and "автопокупка" ticked, a threshold of 0,50 and ETH chosen by a currency
// change, ready to decide on buy-side answers.
struct GuardRig : AutomationRig {
    QStringList notifications;
    QVector<bool> purchases;  // on_purchase calls: dry run or not

    GuardRig()
    {
        ready_to_decide();
        robot.notify = [this](const QString& text) { notifications << text; };
        robot.on_purchase = [this](bool dry_run) { purchases << dry_run; };
    }

    // One buy-side answer with a sell-side price shown, then time for the purchase chain. Returns
    // what became of it: "B" the confirming click was sent, "D" a dry run's "would buy" line,
    // "R" refused at the decision, "-" the chain stopped without either; then "+" or "-" for
    // "автопокупка" afterwards.
    QString attempt(const QString& sell = "96,00", const QString& buy = "95,00")
    {
        const int confirms_before = confirms();
        const int lines_before = int(messages().size());
        ui.e_cell_price.set_text(sell);
        page.set_price("ETH", ScriptedPage::View::Buy, buy);  // still shown at the confirming click
        robot.wait_buy_price = true;
        robot.take_console_line(buy);
        const bool chain = robot.timers.Timer_buy.enabled();
        clock.advance(10000);
        // The cycle that goes on after a purchase is not this test's: one decision per attempt.
        for (WindowTimer* t : all_timers())
            t->disable();
        QString outcome = QStringLiteral("-");
        if (confirms() > confirms_before)
            outcome = QStringLiteral("B");
        else if (messages().mid(lines_before).filter(QStringLiteral("Пробный прогон - купили бы")).size() == 1)
            outcome = QStringLiteral("D");
        else if (!chain)
            outcome = QStringLiteral("R");
        return outcome + (ui.chbx_autobuy.checked() ? u'+' : u'-');
    }

    int confirms() const { return int(page.received_names().count(QStringLiteral("confirm"))); }
};

}  // namespace

void PurchaseGuardTest::count_limits_data()
{
    QTest::addColumn<int>("session");
    QTest::addColumn<int>("hour");
    QTest::addColumn<bool>("dry_run");
    QTest::addColumn<QList<int>>("minutes");  // when each attempt starts; "автопокупка" ticked again before each
    QTest::addColumn<QString>("outcomes");
    QTest::addColumn<QStringList>("lines");   // lines of the limits, in order

    QTest::newRow("no limits") << 0 << 0 << false << QList<int>{0, 1, 2} << "B+ B+ B+" << QStringList{};
    QTest::newRow("two per session")
        << 2 << 0 << false << QList<int>{0, 1, 2, 90} << "B+ B- R- R-"
        << QStringList{"Достигнут предел покупок за сессию: 2, автопокупка выключена",
                       "Покупка отклонена - предел покупок за сессию: 2",
                       "Покупка отклонена - предел покупок за сессию: 2"};
    // The first purchase's confirming click comes 3.754 s after its decision: at 59 minutes
    // both purchases lie within the hour, at 61 the first has left it.
    QTest::newRow("two per hour")
        << 0 << 2 << false << QList<int>{0, 10, 59, 61, 62} << "B+ B- R- B- R-"
        << QStringList{"Достигнут предел покупок за час: 2, автопокупка выключена",
                       "Покупка отклонена - предел покупок за час: 2",
                       "Достигнут предел покупок за час: 2, автопокупка выключена",
                       "Покупка отклонена - предел покупок за час: 2"};
    QTest::newRow("session limit across hours")
        << 3 << 2 << false << QList<int>{0, 1, 62, 130} << "B+ B- B- R-"
        << QStringList{"Достигнут предел покупок за час: 2, автопокупка выключена",
                       "Достигнут предел покупок за сессию: 3, автопокупка выключена",
                       "Покупка отклонена - предел покупок за сессию: 3"};
    QTest::newRow("dry run purchases count") << 1 << 0 << true << QList<int>{0, 1} << "D- R-"
                                             << QStringList{"Достигнут предел покупок за сессию: 1, автопокупка выключена",
                                                            "Покупка отклонена - предел покупок за сессию: 1"};
}

void PurchaseGuardTest::count_limits()
{
    QFETCH(int, session);
    QFETCH(int, hour);
    QFETCH(bool, dry_run);
    QFETCH(QList<int>, minutes);
    QFETCH(QString, outcomes);
    QFETCH(QStringList, lines);

    GuardRig rig;
    rig.limits.se_max_session.set_value(session);
    rig.limits.se_max_hour.set_value(hour);
    rig.limits.chbx_dry_run.set_checked(dry_run);

    QStringList got;
    for (int minute : minutes) {
        rig.clock.advance(minute * kMinute - rig.clock.now_ms());
        rig.ui.chbx_autobuy.set_checked(true);
        got << rig.attempt();
    }
    QCOMPARE(got.join(u' '), outcomes);
    QCOMPARE(rig.messages().filter(QRegularExpression(QStringLiteral("^(Достигнут|Покупка отклонена)"))), lines);
    QCOMPARE(rig.robot.session_record().rejections("ETH", RejectReason::limit_reached), int(outcomes.count(u'R')));
    // A refusal leaves the cycle watching: nothing was stopped but the purchase.
    QVERIFY(rig.errors.isEmpty());
}

// The limit is checked again at the confirming click: a purchase made by hand meanwhile counts.
void PurchaseGuardTest::confirming_click_refused_once_limit_reached()
{
    GuardRig rig;
    rig.limits.se_max_session.set_value(1);
    rig.robot.finish_purchase();   // by hand, without a decision: the first purchase
    rig.clock.advance(rig.page.latency());  // the form's amount read first
    QCOMPARE(rig.confirms(), 1);
    QVERIFY(!rig.ui.chbx_autobuy.checked());
    QCOMPARE(rig.notifications.value(0), QStringLiteral("Покупка подтверждена"));

    rig.robot.finish_purchase();
    rig.clock.advance(rig.page.latency());
    QCOMPARE(rig.confirms(), 1);
    QCOMPARE(rig.messages().last(), QStringLiteral("Подтверждение покупки не отправлено - предел покупок за сессию: 1"));
    QCOMPARE(rig.purchases, QVector<bool>{false});
}

void PurchaseGuardTest::price_caps_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QString>("currency");  // ticked and chosen; empty: no currency change
    QTest::addColumn<QString>("sell");
    QTest::addColumn<QString>("buy");
    QTest::addColumn<QString>("refusal");   // empty: the purchase chain starts

    QTest::newRow("no caps, no currency chosen") << "" << "" << "96,00" << "95,00" << "";
    QTest::newRow("below the cap") << "ETH=96.00" << "ETH" << "97.00" << "95.50" << "";
    QTest::newRow("at the cap") << "ETH=96.00" << "ETH" << "97.00" << "96.00" << "";
    QTest::newRow("above the cap") << "ETH=96.00" << "ETH" << "97.00" << "96.01"
                                   << "Покупка отклонена - цена 96.01 выше предела 96.00 для ETH";
    // As numbers, not as digit strings: 96 against 95.50 is no 96 against 9550.
    QTest::newRow("cap without decimals") << "ETH=96" << "ETH" << "97.00" << "95.50" << "";
    QTest::newRow("comma decimal cap") << "ETH=95,4" << "ETH" << "97.00" << "95.50"
                                       << "Покупка отклонена - цена 95.50 выше предела 95,4 для ETH";
    QTest::newRow("grouped prices") << "ETH=250 000" << "ETH" << "251,200.00" << "250,880.00"
                                    << "Покупка отклонена - цена 250,880.00 выше предела 250 000 для ETH";
    QTest::newRow("grouped price below") << "ETH=251000" << "ETH" << "251,200.00" << "250,880.00" << "";
    QTest::newRow("cap of another currency only") << "BTC=1" << "ETH" << "96,00" << "95,00" << "";
    QTest::newRow("caps set, no currency chosen")
        << "ETH=96.00" << "" << "96,00" << "95,00" << "Покупка отклонена - валюта не выбрана, предел цены не проверить";
    QTest::newRow("cap that is no number") << "ETH=abc" << "ETH" << "96,00" << "95,00"
                                           << "Покупка отклонена - предел цены ETH не число: abc";
    // "1,000" would be 1.000 typed and 1000 on the page: refused, both readings said.
    QTest::newRow("cap with three digits after a comma")
        << "ETH=1,000" << "ETH" << "980.00" << "950.00"
        << "Покупка отклонена - предел цены ETH неоднозначен: 1,000 прочитан как 1.000, а на странице так пишут 1000; "
           "запишите предел без разделителя тысяч или с двумя знаками после запятой";
    QTest::newRow("cap of a thousand without grouping") << "ETH=1000" << "ETH" << "980.00" << "950.00" << "";
    QTest::newRow("cap of a thousand, grouped by a blank") << "ETH=1 000" << "ETH" << "980.00" << "950.00" << "";
}

void PurchaseGuardTest::price_caps()
{
    QFETCH(QString, caps);
    QFETCH(QString, currency);
    QFETCH(QString, sell);
    QFETCH(QString, buy);
    QFETCH(QString, refusal);

    AutomationRig rig;
    rig.ui.chbx_autobuy.set_checked(true);
    rig.ui.e_threshold.set_text("0,50");
    rig.limits.set_caps(caps);
    if (!currency.isEmpty()) {
        rig.tick({currency});
        rig.robot.change_currency_handled();
    }
    rig.ui.e_cell_price.set_text(sell);
    rig.robot.wait_buy_price = true;
    rig.robot.take_console_line(buy);

    QCOMPARE(rig.robot.timers.Timer_buy.enabled(), refusal.isEmpty());
    if (refusal.isEmpty()) {
        QVERIFY(rig.messages().last().endsWith(QStringLiteral(",запускаем покупку! ")));
    } else {
        QCOMPARE(rig.messages().last(), refusal);
        QCOMPARE(rig.robot.session_record().rejections(currency, RejectReason::limit_reached), 1);
        // The price may come down again: "автопокупка" stays.
        QVERIFY(rig.ui.chbx_autobuy.checked());
    }
}

// A dry run clicks nothing on the page: its chain asks the page's view and reads the price again
// as a live one does, takes the same delays, writes what it would have bought and goes on with
// the cycle. A live purchase reads the form's amount, clicks, and says so with its pay-by time.
// Both notify.
void PurchaseGuardTest::dry_run_clicks_nothing_and_goes_on_data()
{
    QTest::addColumn<bool>("dry_run");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("lines");  // from the decision on
    QTest::addColumn<QString>("notification");

    const QString checked = QStringLiteral("Проверяем цены - продажа=96,00 покупка=95,00");
    const QString decided = QStringLiteral("9600-9500>050,запускаем покупку! ");
    QTest::newRow("dry run") << true << QStringList{"price", "view marks", "price"}
                             << QStringList{checked, decided, "Пробный прогон - купили бы ETH по цене 95.00, спред 1.00"}
                             << "Пробный прогон - купили бы ETH по цене 95.00, спред 1.00";
    QTest::newRow("real purchase")
        << false << QStringList{"price", "view marks", "offer buy", "all amount", "pay amount", "price", "confirm"}
        << QStringList{checked, decided, "Куплено: ETH по 95.00, 5000.00 RUB, оплатить до 09:20",
                       "Покупка сделана - цикл проверки цен продолжается"}
        << "Покупка: ETH по цене 95.00, спред 1.00";
}

void PurchaseGuardTest::dry_run_clicks_nothing_and_goes_on()
{
    QFETCH(bool, dry_run);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, lines);
    QFETCH(QString, notification);

    GuardRig rig;
    rig.limits.chbx_dry_run.set_checked(dry_run);
    rig.ui.e_cell_price.set_text("96,00");
    rig.offer("ETH", "96,00", "95,00");
    QStringList sent_when_purchased;
    QVector<PurchaseEvent> confirmed;
    QObject::connect(&rig.robot.events(), &RobotEvents::purchase_confirmed,
                     [&](const PurchaseEvent& purchase) { confirmed << purchase; });
    rig.robot.on_purchase = [&](bool dry) {
        rig.purchases << dry;
        sent_when_purchased = rig.page.received_names();
    };

    rig.robot.read_buy_price();
    rig.robot.timers.Timer_switcher.disable();
    rig.robot.timers.timer_cell_price.disable();
    const qsizetype before = rig.messages().size();
    rig.clock.advance(4000);  // the chain's delays at their creation values: 3.8 s

    QCOMPARE(rig.page.received_names(), sent);
    QCOMPARE(sent_when_purchased, sent);  // the notice comes after the last step
    QCOMPARE(rig.page.clicks().isEmpty(), dry_run);
    QCOMPARE(rig.messages().mid(before), lines);
    QCOMPARE(rig.notifications, QStringList{notification});
    QCOMPARE(rig.purchases, QVector<bool>{dry_run});
    QCOMPARE(rig.robot.purchases().in_session(), 1);
    // The event carries what the line says: the amount and, live, the pay-by time.
    QCOMPARE(confirmed.size(), 1);
    QCOMPARE(confirmed[0].dry_run, dry_run);
    QCOMPARE(confirmed[0].amount, dry_run ? QString() : QString("5000.00"));
    QCOMPARE(confirmed[0].pay_by.isValid(), !dry_run);
    // The chart keeps the two apart.
    const CurrencyHistory* history = rig.robot.price_history().of("ETH");
    QVERIFY(history);
    QCOMPARE(history->purchases.size(), dry_run ? 0 : 1);
    QCOMPARE(history->dry_purchases.size(), dry_run ? 1 : 0);
    // The cycle goes on: the sell-side read comes next, on the sell view.
    QCOMPARE(rig.running(), QStringList{"timer_cell_price"});
    rig.clock.advance(rig.robot.timers.timer_cell_price.interval());
    QCOMPARE(rig.page.received_names().mid(sent.size()), QStringList{"view switch"});
    QVERIFY(rig.errors.isEmpty());
}

// A dry run goes all night: every passing check is a dry purchase, the cycle never stops, the
// page receives no click but the cycle's own (the view switch), and the limits count the dry
// purchases.
void PurchaseGuardTest::dry_run_keeps_cycling()
{
    AutomationRig rig;
    rig.arm_to_buy();
    rig.limits.chbx_dry_run.set_checked(true);
    rig.tick({"ETH"});
    rig.offer("ETH", "96,00", "95,00");
    rig.robot.start_cycle();
    rig.clock.advance(60 * kMinute);

    const QStringList dry = rig.messages().filter(QStringLiteral("Пробный прогон - купили бы"));
    QVERIFY2(dry.size() >= 60, qPrintable(QString::number(dry.size())));
    QStringList clicks = rig.page.clicks();
    clicks.removeDuplicates();
    clicks.sort();
    QCOMPARE(clicks, (QStringList{"currency ETH", "view switch"}));
    QCOMPARE(rig.robot.purchases().in_session(), int(dry.size()));
    QVERIFY(!rig.running().isEmpty());

    // A limit ends the dry purchases, not the checks.
    rig.limits.se_max_session.set_value(int(dry.size()) + 1);
    rig.clock.advance(10 * kMinute);
    QCOMPARE(rig.messages().filter(QStringLiteral("Пробный прогон - купили бы")).size(), dry.size() + 1);
    QVERIFY(!rig.ui.chbx_autobuy.checked());
    const qsizetype checks = rig.messages().filter(QStringLiteral("Проверяем цены")).size();
    rig.clock.advance(10 * kMinute);
    QVERIFY(rig.messages().filter(QStringLiteral("Проверяем цены")).size() > checks);
    QVERIFY(rig.errors.isEmpty());
}

// The stop key does what the stop button does, and unticks "автопокупка" as well.
void PurchaseGuardTest::stop_key_acts_like_the_stop_button()
{
    const auto running_cycle = [](AutomationRig& rig) {
        rig.ui.chbx_auto.set_checked(true);
        rig.ui.chbx_autobuy.set_checked(true);
        rig.tick({"ETH", "BTC"});
        rig.robot.timers.timer_cell_price.set_interval(1000);
        rig.robot.start_cycle();
        rig.robot.timers.Timer_start.enable();
        rig.clock.advance(1100);  // the sell-side read is under way
    };
    AutomationRig by_button, by_key;
    running_cycle(by_button);
    running_cycle(by_key);
    QCOMPARE(by_key.running(), by_button.running());

    by_button.robot.stop_cycle_at_users_request();
    by_key.robot.stop_key_pressed();

    QCOMPARE(by_key.running(), by_button.running());
    QVERIFY(by_key.running().contains("Timer_curr_switcher"));
    QVERIFY(!by_key.ui.chbx_auto.checked());
    QVERIFY(by_button.ui.chbx_autobuy.checked());
    QVERIFY(!by_key.ui.chbx_autobuy.checked());
    // Each says in the protocol what stopped the cycle.
    QCOMPARE(by_button.messages().last(), QString("Цикл остановлен: кнопка \"Остановить цикл\""));
    QCOMPARE(by_key.messages().last(), QString("Цикл остановлен: клавиша Esc, автопокупка выключена"));
    QCOMPARE(by_key.messages().mid(0, by_key.messages().size() - 1),
             by_button.messages().mid(0, by_button.messages().size() - 1));
    by_key.robot.stop_key_pressed("F9");
    QCOMPARE(by_key.messages().last(), QString("Цикл остановлен: клавиша F9, автопокупка выключена"));
}

// Right before the confirming click the offer's price is read again: the click goes only at the
// price the decision was made on; otherwise the purchase form is cancelled, the protocol names
// both prices, a rejection is counted and the cycle goes on. The dry run checks the same way.
void PurchaseGuardTest::price_read_again_before_confirming_data()
{
    QTest::addColumn<bool>("recheck");
    QTest::addColumn<bool>("dry_run");
    QTest::addColumn<QString>("price_then");  // the offer's price once its buy button is clicked; empty: no element
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("line");        // the last protocol line about the purchase

    const QString cancelled = QStringLiteral("Покупка отменена - цена изменилась: было 95,00, стало ");
    const QString bought = QStringLiteral("Куплено: ETH по 95.00, 5000.00 RUB, оплатить до 09:20");
    QTest::newRow("same price") << true << false << "95,00" << QStringList{"offer buy", "all amount", "confirm", "currency BTC"}
                                << bought;
    QTest::newRow("same price with blanks around") << true << false << " 95,00 "
                                                   << QStringList{"offer buy", "all amount", "confirm", "currency BTC"}
                                                   << bought;
    // After a purchase or a cancel the rotation moves on to the next currency at once.
    const QStringList cancel_clicks = {"offer buy", "all amount", "cancel", "currency BTC"};
    QTest::newRow("price moved") << true << false << "95,50" << cancel_clicks << cancelled + "95,50";
    QTest::newRow("same digits, other layout") << true << false << "9500" << cancel_clicks << cancelled + "9500";
    QTest::newRow("price not readable") << true << false << "" << cancel_clicks << cancelled + "нет данных";
    // A dry run opened no form: nothing to cancel on the page; the rotation moves on.
    QTest::newRow("dry run, price moved") << true << true << "95,50" << QStringList{"currency BTC"}
                                          << cancelled + "95,50";
    QTest::newRow("re-check off") << false << false << "95,50" << QStringList{"offer buy", "all amount", "confirm", "currency BTC"}
                                  << bought;
}

void PurchaseGuardTest::price_read_again_before_confirming()
{
    QFETCH(bool, recheck);
    QFETCH(bool, dry_run);
    QFETCH(QString, price_then);
    QFETCH(QStringList, clicks);
    QFETCH(QString, line);
    const bool cancel = line.startsWith(QStringLiteral("Покупка отменена"));

    GuardRig rig;
    rig.limits.chbx_recheck_price.set_checked(recheck);
    rig.limits.chbx_dry_run.set_checked(dry_run);
    rig.tick({"ETH", "BTC"});  // two currencies: the rotation comes back after a cancel
    rig.robot.curr_index = 1;  // ETH shown, BTC next
    rig.robot.timers.Timer_curr_switcher.set_interval(60000);  // long enough for a check
    rig.offer("ETH", "96,00", "95,00");
    rig.ui.e_cell_price.set_text("96,00");
    // The price moves once the page was asked its view at the offer's buy click (a dry run clicks
    // nothing after that).
    rig.robot.on_script_sent = [&](const QString& code) {
        if (code != rx42::page_scripts::view_marks_script())
            return;
        if (price_then.isEmpty())
            rig.page.remove_price("ETH", ScriptedPage::View::Buy);
        else
            rig.page.set_price("ETH", ScriptedPage::View::Buy, price_then);
    };

    rig.robot.read_buy_price();
    rig.clock.advance(20);
    QVERIFY(rig.robot.timers.Timer_buy.enabled());
    rig.clock.advance(3840);  // the view asked for, the three clicks and the reading before the last

    QCOMPARE(rig.page.clicks(), clicks);
    const QStringList about = rig.messages().filter(QRegularExpression("^(Покупка отменена|Куплено|Пробный|\\d)"));
    QCOMPARE(about.last(), dry_run && !cancel ? QString("Пробный прогон - купили бы ETH по цене 95.00, спред 1.00") : line);
    QCOMPARE(rig.robot.session_record().rejections("ETH", RejectReason::price_changed), cancel ? 1 : 0);
    QCOMPARE(rig.robot.purchases().in_session(), cancel ? 0 : 1);
    QCOMPARE(rig.purchases.size(), cancel ? 0 : 1);
    if (cancel) {
        // The cancel's record, before the currency change's.
        const auto& records = rig.robot.session_record().records();
        const rx42::ProtocolRecord& cancelled = records.at(records.size() - 2);
        QVERIFY(cancelled.event.startsWith("Покупка отменена"));
        QCOMPARE(cancelled.decision, QString("цена изменилась"));
        QCOMPARE(cancelled.buy, QString("95.00"));
        QCOMPARE(records.back().event, QString("Меняем тип валюты"));
    }
    // After a cancel or a purchase the cycle goes on: the sell-side read and the rotation.
    QCOMPARE(rig.running(), (QStringList{"timer_cell_price", "Timer_curr_switcher"}));

    QVERIFY(rig.errors.isEmpty());

    // The stop while the price is read again: no confirming click, no cancel.
    if (!cancel && recheck && !dry_run) {
        GuardRig again;
        again.limits.chbx_recheck_price.set_checked(true);
        again.tick({"ETH", "BTC"});
        again.robot.curr_index = 1;
        again.robot.timers.Timer_curr_switcher.set_interval(60000);
        again.offer("ETH", "96,00", "95,00");
        again.ui.e_cell_price.set_text("96,00");
        again.robot.read_buy_price();
        again.clock.advance(20);
        again.clock.advance(3774);  // the view asked for, the buy and all-amount clicks, the price sent
        QCOMPARE(again.page.received_names().last(), QString("price"));
        again.robot.stop_cycle_at_users_request();
        again.clock.advance(1000);
        QCOMPARE(again.page.clicks(), (QStringList{"offer buy", "all amount"}));
        QVERIFY(again.errors.isEmpty());
    }
}
