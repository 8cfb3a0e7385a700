// The trading robot on the real browser: TradingAutomation drives the practice P2P page through
// the browser component, on real timers. What the page shows comes back into the controls, what
// the robot clicks is what the page records (read through runJavaScript's result callback, never
// through the console, whose lines of the debugging script answer the robot).

#include "core/automation/page_scripts.h"
#include "core/automation/trading_automation.h"
#include "platform/browser/browser_component.h"
#include "platform/browser/browser_panel.h"
#include "barrier.h"
#include "browser_test_main.h"
#include "core/common/cp1251.h"
#include "core/common/handler_guard.h"
#include "core/common/qt_scheduler.h"
#include "plain_trading_controls.h"
#include "practice_browser.h"
#include "test_dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>

#include <memory>
#include <optional>

using namespace rx42;
using rx42::testing::PlainTradingControls;
using rx42::testing::TestDialogs;

#include "robot_rig.h"

using rx42::testing::handler_errors;
using rx42::testing::kPracticePage;
using rx42::testing::Rig;

namespace {


bool any_purchase_click(const QStringList& clicks)
{
    return clicks.contains(QStringLiteral("buy-offer")) || clicks.contains(QStringLiteral("all-amount"))
           || clicks.contains(QStringLiteral("confirm-purchase"));
}

}  // namespace

class RobotBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        handler_errors.clear();
        set_error_presenter([](const QString& text) { handler_errors << text; });
    }
    void cleanup() { set_error_presenter({}); }

    void reads_bring_back_what_the_page_shows_data();
    void reads_bring_back_what_the_page_shows();
    void click_steps_reach_the_page_elements();
    void html_capture_writes_the_page_in_the_single_byte_form();
    void html_capture_to_an_unwritable_target_data();
    void html_capture_to_an_unwritable_target();
    void page_noise_never_answers();
    void reads_without_a_value_answer_in_their_turn_data();
    void reads_without_a_value_answer_in_their_turn();
    void debugging_script_is_sent_as_typed_data();
    void debugging_script_is_sent_as_typed();
    void an_answer_of_megabytes_is_shown_by_its_head();
    void cycle_reads_both_views_and_buys_on_a_wide_spread();
    void cycle_does_not_buy_data();
    void cycle_does_not_buy();
    void currency_rotation_clicks_the_tabs_in_turn();
    void empty_offer_list_is_named_and_not_clicked_at();
};

void RobotBrowserTest::reads_bring_back_what_the_page_shows_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("buy_side");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("fake");

    QTest::newRow("sell side") << "?sell_ETH=9600.50&orders_sell_ETH=12" << false << "12" << "9600.50" << false;
    QTest::newRow("buy side, count in the fake band")
        << "?buy_ETH=9500.00&orders_buy_ETH=25" << true << "25" << "9500.00" << true;
    QTest::newRow("spaces kept, count up to the first space")
        << "?sell_ETH=%209%20600,50%20&orders_sell_ETH=1%20045" << false << "1" << " 9 600,50 " << false;
    QTest::newRow("count that is not a number")
        << "?buy_ETH=95.50&orders_buy_ETH=abc" << true << "abc" << "95.50" << false;
    // U+20BD (rouble sign) has no place in code page 1251.
    QTest::newRow("character outside the code page")
        << "?sell_ETH=%E2%82%BD95.50&orders_sell_ETH=22" << false << "22" << "?95.50" << true;
}

// Scripts 1 and 2 through the robot's own steps: the order-count step sends the count script and,
// 300 ms later by its timer, the price script. A sell-side step first switches the page, loaded on
// its buy view, to the sell view.
void RobotBrowserTest::reads_bring_back_what_the_page_shows()
{
    QFETCH(QString, query);
    QFETCH(bool, buy_side);
    QFETCH(QString, count);
    QFETCH(QString, price);
    QFETCH(bool, fake);

    Rig r;
    QVERIFY(r.open(query));
    PlainText& shown = buy_side ? r.ui.e_buy_price : r.ui.e_cell_price;
    PlainText& other = buy_side ? r.ui.e_cell_price : r.ui.e_buy_price;
    if (buy_side)
        r.robot.read_buy_order_count();
    else
        r.robot.read_sell_order_count();

    QTRY_COMPARE_WITH_TIMEOUT(shown.text(), price, 15000);
    QCOMPARE(r.protocol, QStringList{QStringLiteral("Фейк-контроль - ") + count});
    QCOMPARE(r.robot.fake_found, fake);
    QCOMPARE(other.text(), QString());
    // The answers come back without a line in the page's console.
    QVERIFY2(r.console.isEmpty(), qPrintable(r.console.join(u'|')));
    QVERIFY(!r.robot.wait_orders && !r.robot.wait_cell_price && !r.robot.wait_buy_price);
    QVERIFY(handler_errors.isEmpty());
}

// Scripts 4 to 8 through the step handlers, each once, with "автомат" unticked.
void RobotBrowserTest::click_steps_reach_the_page_elements()
{
    Rig r;
    QVERIFY(r.open(QStringLiteral("?sell_BTC=6,105,400.00&buy_BTC=6,098,000.00")));
    r.tick_currencies({3});  // BTC

    r.robot.change_currency_handled();
    // The offer's buy click goes once the page said it shows its buy view.
    r.robot.buy_offer();
    QTRY_VERIFY_WITH_TIMEOUT(r.clicks().contains(QStringLiteral("buy-offer")), 15000);
    r.robot.click_all_amount();
    r.robot.finish_purchase();
    // The confirming click goes once the form's amount was read.
    QTRY_VERIFY_WITH_TIMEOUT(r.clicks().contains(QStringLiteral("confirm-purchase")), 15000);
    r.robot.switch_view();

    QCOMPARE(r.clicks(), QStringList({"currency:BTC", "buy-offer", "all-amount", "confirm-purchase", "view-switch:sell"}));
    // The all-amount click filled the form, so the confirming click placed an order.
    const QVariantList purchases = r.purchases();
    QCOMPARE(purchases.size(), 1);
    const QVariantMap bought = purchases.first().toMap();
    QCOMPARE(bought.value("currency").toString(), QStringLiteral("BTC"));
    QCOMPARE(bought.value("view").toString(), QStringLiteral("buy"));
    QCOMPARE(bought.value("price").toString(), QStringLiteral("6,098,000.00"));
    QCOMPARE(r.ui.lbl_currency.text(), QStringLiteral("BTC"));
    // Click scripts answer nothing.
    QVERIFY(r.console.isEmpty());
    QVERIFY(handler_errors.isEmpty());
}

void RobotBrowserTest::html_capture_writes_the_page_in_the_single_byte_form()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.html"));
    Rig r;
    // A price text in Cyrillic: the file holds it in code page 1251, not in UTF-8.
    const QString marked_price = QStringLiteral("9 600,50 руб");
    QVERIFY(r.open(QStringLiteral("?buy_ETH=") + QString::fromLatin1(QUrl::toPercentEncoding(marked_price))));
    // The user confirms once the answer is in, as the window keeps running under the dialog.
    r.dialogs.answer_save = [&](const Dialogs::SaveRequest&) {
        return QTest::qWaitFor([&] { return !r.robot.wait_html; }, 15000) ? path : QString();
    };

    r.robot.save_page_html();

    QVERIFY(!r.robot.wait_html);
    QCOMPARE(r.dialogs.save_requests.size(), 1);
    QVERIFY(r.dialogs.messages.isEmpty());
    const QString memo = r.ui.Memo_html.text();
    QVERIFY(memo.startsWith(QStringLiteral("<head>")));
    QVERIFY(memo.contains(QStringLiteral("Practice page: no real offers")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes, to_cp1251(memo));
    QVERIFY(bytes.contains("id=\"C2Cofferlistbuy_btn_allamount\""));
    QVERIFY(bytes.contains(to_cp1251(marked_price)));
    QVERIFY(!bytes.contains(marked_price.toUtf8()));
}

void RobotBrowserTest::html_capture_to_an_unwritable_target_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("folder that does not exist") << "missing/page.html";
    QTest::newRow("a folder in the way") << "taken";
}

void RobotBrowserTest::html_capture_to_an_unwritable_target()
{
    QFETCH(QString, target);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("taken")));
    QFile kept(folder.filePath(QStringLiteral("taken/kept.txt")));
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
    kept.close();
    const auto listing = [&]() {
        QStringList all;
        for (const QString& sub : {QString(), QStringLiteral("taken")})
            for (const QString& name : QDir(folder.filePath(sub)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                all << sub + u'/' + name;
        return all;
    };
    const QStringList before = listing();
    const QString path = folder.filePath(target);

    Rig r;
    QVERIFY(r.open(QString()));
    r.dialogs.answer_save = [&](const Dialogs::SaveRequest&) {
        return QTest::qWaitFor([&] { return !r.robot.wait_html; }, 15000) ? path : QString();
    };
    r.robot.save_page_html();

    QCOMPARE(r.dialogs.messages.size(), 1);
    QVERIFY2(r.dialogs.messages.first().contains(path), qPrintable(r.dialogs.messages.first()));
    QCOMPARE(listing(), before);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
    // The capture itself went through.
    QVERIFY(r.ui.Memo_html.text().contains(QStringLiteral("C2Cofferlistbuy_btn_allamount")));
    QVERIFY(handler_errors.isEmpty());
}

// The page's own console lines, numbers among them, never answer a waiting flag; a line the
// debugging script writes does.
void RobotBrowserTest::page_noise_never_answers()
{
    Rig r;
    QVERIFY(r.open(QStringLiteral("?noise=20&noise_text=25")));
    QTRY_VERIFY_WITH_TIMEOUT(r.console.size() >= 2, 10000);

    const qsizetype next = r.console.size();
    r.robot.wait_orders = true;
    r.robot.wait_cell_price = true;
    QTRY_VERIFY_WITH_TIMEOUT(r.console.size() > next + 5, 10000);
    QCOMPARE(r.console.mid(next, 5), QStringList(5, QStringLiteral("25")));
    QVERIFY(r.robot.wait_orders && r.robot.wait_cell_price);
    QCOMPARE(r.ui.e_cell_price.text(), QString());
    QVERIFY(r.protocol.isEmpty());

    r.type_and_run({QStringLiteral("console.log('9 600,50')")});
    QTRY_COMPARE_WITH_TIMEOUT(r.ui.e_cell_price.text(), QStringLiteral("9 600,50"), 10000);
    QCOMPARE(r.protocol, QStringList{QStringLiteral("Фейк-контроль - 9 600,50")});
    QVERIFY(!r.robot.wait_orders && !r.robot.wait_cell_price);
    QVERIFY(handler_errors.isEmpty());
}

void RobotBrowserTest::reads_without_a_value_answer_in_their_turn_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("fake");

    // The order-count and price scripts fail in the page: the first offer is not there. The page,
    // asked at once, shows no offer list: it is named, and the price read's line is counted instead.
    QTest::newRow("script failing in the page")
        << "?offers=0" << QStringList{"Фейк-контроль - нет данных", "Нет списка предложений: вход в аккаунт?"} << true;
    // console.log of an empty text writes no line; the answer is that empty text all the same.
    QTest::newRow("empty texts") << "?orders_sell_ETH=&sell_ETH=" << QStringList{"Фейк-контроль - "} << false;
}

// A read that brings no value back answers its flag in its turn, so that the next line is not
// taken for it.
void RobotBrowserTest::reads_without_a_value_answer_in_their_turn()
{
    QFETCH(QString, query);
    QFETCH(QStringList, lines);
    QFETCH(bool, fake);
    Rig r;
    QVERIFY(r.open(query));
    r.ui.e_cell_price.set_text(QStringLiteral("96,00"));

    r.robot.read_sell_order_count();  // the count, then the price by Timer_ff1
    QTRY_COMPARE_WITH_TIMEOUT(r.protocol, lines, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(r.count_sent(page_scripts::price_script()) == 1 && !r.robot.wait_cell_price, 10000);
    QCOMPARE(r.ui.e_cell_price.text(), QString());
    QVERIFY(!r.robot.wait_orders);
    QCOMPARE(r.robot.fake_found, fake);
    // The robot's scripts wrote nothing to the console, no error either.
    QVERIFY2(r.console.isEmpty(), qPrintable(r.console.join(u'|')));

    // A later line finds no flag.
    r.type_and_run({QStringLiteral("console.log('late line')")});
    QTRY_COMPARE_WITH_TIMEOUT(r.console, QStringList{QStringLiteral("late line")}, 10000);
    QVERIFY(rx42::testing::settle_page(r.component));
    QCOMPARE(r.ui.e_cell_price.text(), QString());
    QCOMPARE(r.protocol, lines);
    QVERIFY(handler_errors.isEmpty());
}

void RobotBrowserTest::debugging_script_is_sent_as_typed_data()
{
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QString>("answer");

    QTest::newRow("top-level let stays for the next script")
        << QStringList{"let typed_price = '9 600,50';", "const typed_tail = '';", "console.log(typed_price + typed_tail)"}
        << "9 600,50";
    QTest::newRow("a syntax error answers")
        << QStringList{"console.log(("} << "Uncaught SyntaxError: Unexpected end of input";
    QTest::newRow("an error in the page answers")
        << QStringList{"document.getElementById('missing').click()"}
        << "Uncaught TypeError: Cannot read properties of null (reading 'click')";
}

// The debugging script reaches the page as typed: its declarations stay global, its errors reach
// the console and answer the waiting flag like any line it writes.
void RobotBrowserTest::debugging_script_is_sent_as_typed()
{
    QFETCH(QStringList, scripts);
    QFETCH(QString, answer);
    Rig r;
    QVERIFY(r.open(QString()));
    r.sent.clear();  // what the loads asked of the page
    r.robot.wait_cell_price = true;

    r.type_and_run(scripts);

    QTRY_COMPARE_WITH_TIMEOUT(r.ui.e_cell_price.text(), answer, 10000);
    QVERIFY(!r.robot.wait_cell_price);
    QCOMPARE(r.sent, scripts);
    QVERIFY(handler_errors.isEmpty());
}

// A price element holding 50 MB of text: the reads take the answer whole from the page, but the
// price boxes and the protocol get its head only, and no purchase follows; the HTML capture keeps
// the whole page.
void RobotBrowserTest::an_answer_of_megabytes_is_shown_by_its_head()
{
    Rig r;
    QVERIFY(r.open(QStringLiteral("?sell_ETH=9600.50&buy_ETH=9500.00")));
    const int size = 50 * 1000 * 1000;
    // Not rendered, so that the page reads its text without laying out 50 MB.
    const QString huge_price = QStringLiteral("var p = document.querySelector('.offer .price'); p.style.display = 'none';"
                                              "p.textContent = '9'.repeat(%1); 'set'")
                                   .arg(size);
    QCOMPARE(r.evaluate(huge_price).toString(), QStringLiteral("set"));
    const QString head = QString(64, u'9') + QChar(0x2026);
    r.ui.e_threshold.set_text(QStringLiteral("50,00"));

    // The sell side is read on the page's sell view: switched there first (the page draws its
    // prices anew), the price is made huge again.
    r.robot.switch_view();
    QTRY_VERIFY_WITH_TIMEOUT(r.clicks().contains(QStringLiteral("view-switch:sell")), 60000);
    QCOMPARE(r.evaluate(huge_price).toString(), QStringLiteral("set"));
    r.robot.read_sell_price();
    QTRY_VERIFY_WITH_TIMEOUT(!r.robot.wait_cell_price, 60000);
    QCOMPARE(r.ui.e_cell_price.text(), head);
    r.ui.e_cell_price.set_text(QStringLiteral("9600.50"));
    r.robot.switch_view();
    QTRY_VERIFY_WITH_TIMEOUT(r.clicks().contains(QStringLiteral("view-switch:buy")), 60000);
    QCOMPARE(r.evaluate(huge_price).toString(), QStringLiteral("set"));
    r.robot.read_buy_price();
    QTRY_VERIFY_WITH_TIMEOUT(!r.robot.wait_buy_price, 60000);
    QCOMPARE(r.ui.e_buy_price.text(), head);
    QCOMPARE(r.protocol, QStringList{QStringLiteral("Проверка цен невозможна - не число: покупка=") + head});
    QVERIFY(!r.robot.timers.Timer_buy.enabled());

    r.robot.save_page_html();  // the dialog is cancelled; the capture still fills Memo_html
    QTRY_VERIFY_WITH_TIMEOUT(!r.robot.wait_html, 60000);
    QVERIFY(r.ui.Memo_html.text().size() > size);
    QVERIFY(r.ui.Memo_html.text().contains(QStringLiteral("C2Cofferlistbuy_btn_allamount")));
    QVERIFY(handler_errors.isEmpty());
}

// The whole cycle with "автомат" and "автопокупка" ticked and one currency: start, search, sell
// read (the page opens on its buy view: the switch first), view switch, buy read, check, and the
// three purchase clicks on the buy view.
void RobotBrowserTest::cycle_reads_both_views_and_buys_on_a_wide_spread()
{
    Rig r;
    r.address = kPracticePage + QStringLiteral("?sell_ETH=9600.50&buy_ETH=9500.00&orders_sell_ETH=12&orders_buy_ETH=40");
    QVERIFY(r.create());
    r.short_delays();
    r.ui.e_threshold.set_text(QStringLiteral("50,00"));
    r.ui.chbx_auto.set_checked(true);
    r.ui.chbx_autobuy.set_checked(true);
    r.tick_currencies({0});  // ETH

    r.robot.open_site();
    QVERIFY(r.loaded());
    r.robot.start_cycle();

    const QString confirm = page_scripts::confirm_purchase_click_script();
    QTRY_VERIFY_WITH_TIMEOUT(r.count_sent(confirm) == 1, 60000);
    QCOMPARE(r.clicks().mid(0, 6), QStringList({"currency:ETH", "view-switch:sell", "view-switch:buy", "buy-offer",
                                                "all-amount", "confirm-purchase"}));
    const QVariantList purchases = r.purchases();
    QCOMPARE(purchases.size(), 1);
    QCOMPARE(purchases.first().toMap().value("view").toString(), QStringLiteral("buy"));
    QCOMPARE(purchases.first().toMap().value("price").toString(), QStringLiteral("9500.00"));
    QCOMPARE(r.protocol.mid(0, 7), QStringList({
                             "Загружаем сайт",
                             "Запускаем цикл проверки цен",
                             "Меняем тип валюты",
                             "Фейк-контроль - 12",
                             "Фейк-контроль - 40",
                             "Проверяем цены - продажа=9600.50 покупка=9500.00",
                             "960050-950000>5000,запускаем покупку! ",
                         }));
    // After the confirming click: what was bought, the amount the all-amount click filled in, the
    // time to pay by; and the cycle goes on.
    QTRY_VERIFY_WITH_TIMEOUT(r.protocol.size() >= 9, 15000);
    QVERIFY2(QRegularExpression(QStringLiteral("^Куплено: ETH по 9500\\.00, \\d+\\.\\d\\d RUB, оплатить до \\d\\d:\\d\\d$"))
                 .match(r.protocol.at(7))
                 .hasMatch(),
             qPrintable(r.protocol.at(7)));
    QCOMPARE(r.protocol.at(8), QStringLiteral("Покупка сделана - цикл проверки цен продолжается"));
    QVERIFY(r.robot.cycle_running());
    // The stop button ends it: no timer runs any more.
    r.robot.stop_cycle_at_users_request();
    TradingTimers& t = r.robot.timers;
    for (const WindowTimer* timer : {&t.Timer_start, &t.timer_cell_price, &t.Timer_ff1, &t.Timer_buy_price, &t.Timer_ff2,
                                     &t.Timer_switcher, &t.Timer_buy, &t.Timer_click_all, &t.Timer_buy_eth,
                                     &t.Timer_curr_switcher})
        QVERIFY2(!timer->enabled(), qPrintable(timer->name()));
    QVERIFY(handler_errors.isEmpty());
}

void RobotBrowserTest::cycle_does_not_buy_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("setup");  // run in the page once it is loaded

    QTest::newRow("spread equal to the threshold")
        << "?sell_ETH=9550.00&buy_ETH=9500.00&orders_sell_ETH=12&orders_buy_ETH=40"
        << "Проверяем цены - продажа=9550.00 покупка=9500.00" << "";
    QTest::newRow("spread below the threshold")
        << "?sell_ETH=9520.00&buy_ETH=9500.00&orders_sell_ETH=12&orders_buy_ETH=40"
        << "Проверяем цены - продажа=9520.00 покупка=9500.00" << "";
    QTest::newRow("fake offer: buy-side count inside the band")
        << "?sell_ETH=9600.50&buy_ETH=9500.00&orders_sell_ETH=12&orders_buy_ETH=20"
        << "Проверяем цены - продажа=9600.50 покупка=9500.00" << "";
    // Once the empty answer never came, and the next order count was taken for the buy-side
    // price: 9600-5>5000, a purchase.
    QTest::newRow("empty buy-side price") << "?sell=96.00&buy=&orders_sell=5&orders_buy=5"
                                          << "Проверка цен невозможна - не число: покупка=" << "";
    // Lines of the page with a number in them would make a spread of 955000-1.
    QTest::newRow("page noise with numbers")
        << "?sell_ETH=9550.00&buy_ETH=9500.00&orders_sell_ETH=12&orders_buy_ETH=40&noise=20&noise_text=1"
        << "Проверяем цены - продажа=9550.00 покупка=9500.00" << "";
    // The order count takes 500 ms to read, longer than the 300 ms before the price read: each
    // count answer finds the price flag set beside its own. Taken for prices, the counts would
    // make a spread of 99999-40.
    QTest::newRow("page answering later than the price step")
        << "?sell_ETH=9550.00&buy_ETH=9500.00&orders_sell_ETH=99999&orders_buy_ETH=40"
        << "Проверяем цены - продажа=9550.00 покупка=9500.00"
        << "Object.defineProperty(document.querySelector('.offer .orders'), 'innerText', {get: function () {"
           " var end = Date.now() + 500; while (Date.now() < end) {} return this.textContent; }}); 'slow'";
}

// The cycle goes round twice without a purchase click; a purchase started by the first check
// would have been clicked long before the second.
void RobotBrowserTest::cycle_does_not_buy()
{
    QFETCH(QString, query);
    QFETCH(QString, check);
    QFETCH(QString, setup);

    Rig r;
    QVERIFY(r.open(query));
    if (!setup.isEmpty())
        QCOMPARE(r.evaluate(setup).toString(), QStringLiteral("slow"));
    r.short_delays();
    r.ui.e_threshold.set_text(QStringLiteral("50,00"));
    r.ui.chbx_auto.set_checked(true);
    r.ui.chbx_autobuy.set_checked(true);
    r.tick_currencies({0});

    r.robot.start_cycle();
    QTRY_VERIFY_WITH_TIMEOUT(r.protocol.count(check) == 2, 60000);
    r.robot.stop_cycle_at_users_request();

    const QStringList clicks = r.clicks();
    QVERIFY2(!any_purchase_click(clicks), qPrintable(clicks.join(u' ')));
    QVERIFY(clicks.contains(QStringLiteral("view-switch:buy")));
    QVERIFY(r.purchases().isEmpty());
    QVERIFY(r.protocol.filter(QStringLiteral("запускаем покупку")).isEmpty());
    QVERIFY(!r.robot.timers.Timer_buy.enabled());
    QVERIFY(handler_errors.isEmpty());
}

// A page whose offer list is empty: one line names it, and while the reads go on nothing is
// clicked at it and nothing more is written.
void RobotBrowserTest::empty_offer_list_is_named_and_not_clicked_at()
{
    Rig r;
    QVERIFY(r.open(QStringLiteral("?offers=0")));
    r.short_delays();
    r.ui.e_threshold.set_text(QStringLiteral("50,00"));
    r.ui.chbx_auto.set_checked(true);
    r.ui.chbx_autobuy.set_checked(true);
    r.tick_currencies({0, 3});

    r.robot.start_cycle();
    QTRY_VERIFY_WITH_TIMEOUT(r.robot.offers_gone(), 30000);
    QCOMPARE(r.protocol.count(QStringLiteral("Нет списка предложений: вход в аккаунт?")), 1);
    const QStringList clicks_then = r.clicks();
    const qsizetype lines_then = r.protocol.size();
    // Reads go on: four more price reads, each answered, then the page has nothing more to say.
    const int reads_then = r.count_sent(page_scripts::price_script());
    QTRY_VERIFY_WITH_TIMEOUT(r.count_sent(page_scripts::price_script()) >= reads_then + 4, 60000);
    QVERIFY(rx42::testing::settle_page(r.component));
    r.robot.stop_cycle_at_users_request();
    QCOMPARE(r.clicks(), clicks_then);
    QCOMPARE(r.protocol.mid(lines_then), QStringList{QStringLiteral("Цикл остановлен: кнопка \"Остановить цикл\"")});
    QVERIFY(r.purchases().isEmpty());
    QVERIFY(handler_errors.isEmpty());
}

// ETH and BTC ticked: the changes select ETH, BTC, ETH, ... one per rotation interval. The
// sell-side delay is longer than the rotation, so each change restarts it before it fires.
void RobotBrowserTest::currency_rotation_clicks_the_tabs_in_turn()
{
    Rig r;
    QVERIFY(r.open(QString()));
    r.short_delays(3000);
    r.robot.timers.Timer_curr_switcher.set_interval(400);
    r.ui.chbx_auto.set_checked(true);
    r.tick_currencies({0, 3});
    QCOMPARE(r.ui.rotation_list.items(), QStringList({"ETH", "BTC"}));

    r.robot.start_cycle();
    const auto changes = [&r]() {
        return r.count_sent(page_scripts::currency_tab_script(QStringLiteral("ETH")))
               + r.count_sent(page_scripts::currency_tab_script(QStringLiteral("BTC")));
    };
    QTRY_VERIFY_WITH_TIMEOUT(changes() >= 5, 30000);
    r.robot.timers.Timer_curr_switcher.disable();

    QStringList expected;
    for (int n = 0; n < changes(); ++n)
        expected << (n % 2 == 0 ? QStringLiteral("currency:ETH") : QStringLiteral("currency:BTC"));
    QCOMPARE(r.clicks(), expected);
    QCOMPARE(r.ui.lbl_currency.text(), expected.last().mid(9));
    QCOMPARE(r.protocol.count(QStringLiteral("Меняем тип валюты")), changes());
    QVERIFY(r.protocol.filter(QStringLiteral("Фейк-контроль")).isEmpty());
    QVERIFY(handler_errors.isEmpty());
}

int main(int argc, char** argv)
{
    return rx42::testing::run_browser_test_main(argc, argv, rx42::testing::run_tests<RobotBrowserTest>);
}

#include "test_robot_browser.moc"
