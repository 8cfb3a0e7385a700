#include "test_automation.h"

#include "core/automation/price_check.h"
#include "automation_rig.h"
#include "core/common/cp1251.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rx42;
using namespace rx42::testing;

// A line of the debugging script serves every flag that waits, in the flags' order.
void ScriptChannelTest::routing_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("buy");
    QTest::addColumn<QString>("html");

    QTest::newRow("no flag: ignored") << QStringList{} << "42" << QStringList{} << "old sell" << "old buy"
                                      << "old html";
    QTest::newRow("order count and sell price take the same line")
        << QStringList{"orders", "cell"} << "42" << QStringList{"Фейк-контроль - 42"} << "42" << "old buy"
        << "old html";
    QTest::newRow("all four take it")
        << QStringList{"orders", "buy", "cell", "html"} << "42" << QStringList{"Фейк-контроль - 42"} << "42"
        << "42" << "42";
    QTest::newRow("sell price shown untrimmed")
        << QStringList{"cell"} << "  96,50 " << QStringList{} << "  96,50 " << "old buy" << "old html";
    QTest::newRow("html") << QStringList{"html"} << "<p>x</p>" << QStringList{} << "old sell" << "old buy"
                          << "<p>x</p>";
    QTest::newRow("characters outside code page 1251")
        << QStringList{"cell", "html"} << "Цена ✓ 😀" << QStringList{} << "Цена ? ?" << "old buy"
        << "Цена ? ?";
}

void ScriptChannelTest::routing()
{
    QFETCH(QStringList, flags);
    QFETCH(QString, message);
    QFETCH(QStringList, lines);
    QFETCH(QString, cell);
    QFETCH(QString, buy);
    QFETCH(QString, html);

    AutomationRig rig;
    rig.ui.e_cell_price.set_text("old sell");
    rig.ui.e_buy_price.set_text("old buy");
    rig.ui.Memo_html.set_text("old html");
    rig.robot.wait_orders = flags.contains("orders");
    rig.robot.wait_buy_price = flags.contains("buy");
    rig.robot.wait_cell_price = flags.contains("cell");
    rig.robot.wait_html = flags.contains("html");

    rig.robot.take_console_line(message);

    QCOMPARE(rig.messages(), lines);
    QCOMPARE(rig.ui.e_cell_price.text(), cell);
    QCOMPARE(rig.ui.e_buy_price.text(), buy);
    QCOMPARE(rig.ui.Memo_html.text(), html);
    QVERIFY(!rig.robot.wait_orders && !rig.robot.wait_buy_price && !rig.robot.wait_cell_price
            && !rig.robot.wait_html);
}

// Both reads of the sell side sent before either answer: each answer goes to the flag its own
// step set, although both flags wait when the order count comes back.
void ScriptChannelTest::each_reading_answers_the_flag_of_its_step()
{
    AutomationRig rig;
    rig.offer("ETH", "96,00", "95,00", "12");
    rig.to_sell_view();

    rig.robot.read_sell_order_count();
    rig.robot.read_sell_price();
    QVERIFY(rig.robot.wait_orders && rig.robot.wait_cell_price);
    rig.clock.advance(100);
    QCOMPARE(rig.messages(), QStringList{"Фейк-контроль - 12"});
    QCOMPARE(rig.ui.e_cell_price.text(), QString("96,00"));
    QVERIFY(!rig.robot.wait_orders && !rig.robot.wait_cell_price);
}

void ScriptChannelTest::no_reading_answers_the_flag_of_its_step_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("flag");  // the flag the step sets
    QTest::addColumn<QString>("line");

    QTest::newRow("order count") << "btn_cell_priceClick" << "orders" << "Фейк-контроль - нет данных";
    QTest::newRow("sell-side price") << "btn_cell_price2Click" << "cell" << "Цена продажи - нет данных";
    QTest::newRow("buy-side price") << "btn_buy_price2Click" << "buy"
                                    << "Проверка цен невозможна - нет данных: покупка";
    QTest::newRow("page HTML") << "btn2Click" << "html" << "HTML страницы - нет данных";
}

// A reading script that fails in the page (its element missing) answers no reading: its flag
// takes it, the consumer says so in the protocol and keeps nothing that could lead to a
// purchase; the other flags keep waiting.
void ScriptChannelTest::no_reading_answers_the_flag_of_its_step()
{
    QFETCH(QString, step);
    QFETCH(QString, flag);
    QFETCH(QString, line);

    AutomationRig rig;  // the page shows no offer and has no HTML
    rig.page.set_html(std::nullopt);
    rig.ui.e_cell_price.set_text("96,00");
    rig.ui.e_buy_price.set_text("95,00");
    rig.ui.e_threshold.set_text("0,50");
    rig.ui.Memo_html.set_text("<p>old</p>");
    rig.robot.wait_orders = rig.robot.wait_buy_price = rig.robot.wait_cell_price = rig.robot.wait_html = true;

    if (step == "btn_cell_priceClick") {
        rig.to_sell_view();
        rig.robot.read_sell_order_count();
    } else if (step == "btn_cell_price2Click") {
        rig.to_sell_view();
        rig.robot.read_sell_price();
    } else if (step == "btn_buy_price2Click") {
        rig.robot.read_buy_price();
    } else {
        rig.robot.save_page_html();
    }
    rig.clock.advance(100);

    QCOMPARE(rig.messages(), QStringList{line});
    QCOMPARE(rig.robot.fake_found, flag == "orders");
    QCOMPARE(rig.ui.e_cell_price.text(), flag == "cell" ? QString() : QString("96,00"));
    QCOMPARE(rig.ui.e_buy_price.text(), flag == "buy" ? QString() : QString("95,00"));
    QCOMPARE(rig.ui.Memo_html.text(), flag == "html" ? QString() : QString("<p>old</p>"));
    QCOMPARE(rig.robot.wait_orders, flag != "orders");
    QCOMPARE(rig.robot.wait_buy_price, flag != "buy");
    QCOMPARE(rig.robot.wait_cell_price, flag != "cell");
    QCOMPARE(rig.robot.wait_html, flag != "html");
    QVERIFY(!rig.robot.timers.Timer_buy.enabled());
}

void ScriptChannelTest::failing_reads_never_buy_data()
{
    QTest::addColumn<QString>("missing");  // the element the page lacks on its buy side
    QTest::addColumn<QStringList>("buy_side_lines");

    QTest::newRow("order count") << "order count"
                                 << QStringList{"Фейк-контроль - нет данных",
                                                "Проверяем цены - продажа=96,00 покупка=95,00"};
    QTest::newRow("price") << "price"
                           << QStringList{"Фейк-контроль - 15", "Проверка цен невозможна - нет данных: покупка"};
}

// The cycle on a page whose buy side lacks an element, with a spread wide enough to buy: the read
// answers no reading in its turn, the next answer goes where it belongs, and nothing is bought.
void ScriptChannelTest::failing_reads_never_buy()
{
    QFETCH(QString, missing);
    QFETCH(QStringList, buy_side_lines);

    AutomationRig rig;
    rig.arm_to_buy();
    rig.page.set_price("ETH", ScriptedPage::View::Sell, "96,00");
    rig.page.set_order_count("ETH", ScriptedPage::View::Sell, "12");
    if (missing != "price")
        rig.page.set_price("ETH", ScriptedPage::View::Buy, "95,00");
    if (missing != "order count")
        rig.page.set_order_count("ETH", ScriptedPage::View::Buy, "15");
    rig.robot.timers.timer_cell_price.set_interval(2000);  // after the view switch

    rig.robot.read_sell_order_count();  // sell side first, then the cycle goes round
    rig.clock.advance(30000);

    const QStringList lines = rig.messages();
    QVERIFY(rig.page.clicks().contains("view switch"));
    QVERIFY2(!rig.page.clicks().contains("offer buy"), qPrintable(lines.join('\n')));
    QVERIFY(lines.filter("запускаем покупку").isEmpty());
    // Sell side, buy side, sell side again: each answer where it belongs.
    QCOMPARE(lines.mid(0, 4), QStringList{"Фейк-контроль - 12"} + buy_side_lines + QStringList{"Фейк-контроль - 12"});
    QCOMPARE(rig.ui.e_cell_price.text(), QString("96,00"));
}

// A page answering later than the 300 ms between a side's order count and its price read: each
// count comes back while the price flag waits beside its own. The counts taken for prices
// (sell 99999, buy 40) would buy; the prices themselves (96,00 and 95,50 with a threshold of 0,50)
// do not.
void ScriptChannelTest::answers_later_than_the_price_step_go_to_their_own_flags()
{
    AutomationRig rig;
    rig.arm_to_buy();
    rig.tick({"ETH"});  // the cycle begins on the sell side
    rig.offer("ETH", "96,00", "95,50", "99999", "40");
    rig.page.set_latency(400);

    rig.robot.start_cycle();
    rig.clock.advance(60000);

    const QStringList lines = rig.messages();
    QVERIFY2(!rig.page.clicks().contains("offer buy"), qPrintable(lines.join('\n')));
    QVERIFY(lines.filter("запускаем покупку").isEmpty());
    QCOMPARE(lines.mid(2, 3), (QStringList{"Фейк-контроль - 99999", "Фейк-контроль - 40",
                                          "Проверяем цены - продажа=96,00 покупка=95,50"}));
}

void ScriptChannelTest::long_answers_are_shown_by_their_head_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("head");  // what the price boxes and the protocol show

    const QString blanks(kLongestReading, u' ');
    QTest::newRow("a price padded beyond the longest reading")
        << "95,00" + blanks << "95,00" + blanks.left(kQuotedHead - 5) + "…";
    QTest::newRow("megabytes of digits") << QString(5 << 20, u'7') << QString(kQuotedHead, u'7') + "…";
    QTest::newRow("characters outside the code page in the head")
        << "цена ✓" + QString(kLongestReading, u'x') << "цена ?" + QString(kQuotedHead - 6, u'x') + "…";
}

// An answer too long to be a price or a count is no number, whatever it holds; only its head is
// shown, and the HTML capture keeps all of it without a copy of its own.
void ScriptChannelTest::long_answers_are_shown_by_their_head()
{
    QFETCH(QString, answer);
    QFETCH(QString, head);

    AutomationRig rig;
    rig.ui.e_threshold.set_text("0,50");
    rig.ui.e_cell_price.set_text("9600,00");
    rig.robot.wait_orders = rig.robot.wait_html = true;
    rig.robot.take_console_line(answer);
    rig.robot.wait_buy_price = true;
    rig.robot.take_console_line(answer);

    QCOMPARE(rig.ui.e_buy_price.text(), head);
    QCOMPARE(rig.messages(), (QStringList{"Фейк-контроль - " + head,
                                          "Проверка цен невозможна - не число: покупка=" + head}));
    QVERIFY(!rig.robot.fake_found);
    QVERIFY(!rig.robot.timers.Timer_buy.enabled());
    QCOMPARE(rig.ui.Memo_html.text(), through_cp1251(answer));
    if (through_cp1251(answer) == answer)
        QCOMPARE(rig.ui.Memo_html.text().constData(), answer.constData());

    rig.robot.wait_cell_price = true;
    rig.robot.take_console_line(answer);
    QCOMPARE(rig.ui.e_cell_price.text(), head);
}

void ScriptChannelTest::debugging_script_is_sent_unchanged_and_answers_a_flag()
{
    AutomationRig rig;
    const QString script = "  console.log(1) ";  // blanks included: sent exactly as typed
    rig.ui.e_script.set_text(script);
    rig.page.set_script_answer(script, "1");
    rig.robot.wait_cell_price = true;

    rig.robot.run_debug_script();
    rig.clock.advance(100);

    QCOMPARE(rig.ui.e_script.text(), script);
    QCOMPARE(rig.page.received_names(), QStringList{"custom"});
    QVERIFY(!rig.page.received().first().reading);
    QCOMPARE(rig.ui.e_cell_price.text(), QString("1"));
    QVERIFY(!rig.robot.wait_cell_price);
}

void ScriptChannelTest::text_result_is_discarded()
{
    AutomationRig rig;
    rig.robot.wait_html = true;
    rig.robot.discard_text_result("<html>source</html>");
    QVERIFY(rig.robot.wait_html);
    QVERIFY(rig.ui.Memo_html.text().isEmpty());
    QVERIFY(rig.messages().isEmpty());
}

void ScriptChannelTest::html_capture_data()
{
    QTest::addColumn<QString>("previous");        // Memo_html before the capture
    QTest::addColumn<QString>("file");            // name chosen in the dialog; empty: cancel
    QTest::addColumn<bool>("answer_in_dialog");   // the page answers while the dialog is open
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("saved_text");
    QTest::addColumn<bool>("reported");

    QTest::newRow("cancelled") << "" << "" << true << false << "" << false;
    QTest::newRow("confirmed before the first answer") << "" << "page.html" << false << true << "" << false;
    QTest::newRow("confirmed before the answer: previous capture") << "<p>old</p>" << "page.html" << false
                                                                   << true << "<p>old</p>" << false;
    QTest::newRow("answer came in while the dialog was open") << "<p>old</p>" << "page.html" << true << true
                                                              << "<p>Цена ✓</p>" << false;
    QTest::newRow("file cannot be written") << "<p>old</p>" << "missing/folder/page.html" << true << false << ""
                                            << true;
}

void ScriptChannelTest::html_capture()
{
    QFETCH(QString, previous);
    QFETCH(QString, file);
    QFETCH(bool, answer_in_dialog);
    QFETCH(bool, saved);
    QFETCH(QString, saved_text);
    QFETCH(bool, reported);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = file.isEmpty() ? QString() : dir.filePath(file);

    AutomationRig rig;
    rig.page.set_html("<p>Цена ✓</p>");
    rig.ui.Memo_html.set_text(previous);
    bool waiting_when_shown = false;
    rig.dialogs.answer_save = [&](const Dialogs::SaveRequest&) {
        waiting_when_shown = rig.robot.wait_html;  // the script went out before the dialog opened
        if (answer_in_dialog)
            rig.clock.advance(100);
        return path;
    };

    rig.robot.save_page_html();
    rig.clock.advance(100);

    QCOMPARE(rig.page.received_names(), QStringList{"html"});
    QCOMPARE(rig.dialogs.save_requests.size(), 1);
    QVERIFY(waiting_when_shown);
    QCOMPARE(rig.ui.Memo_html.text(), QString("<p>Цена ?</p>"));  // filled even when not saved
    QVERIFY(!rig.robot.wait_html);

    QCOMPARE(QFile::exists(path), saved);
    if (saved) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), to_cp1251(saved_text));
    }
    QCOMPARE(rig.dialogs.messages,
             reported ? QStringList{"Unable to write to " + path} : QStringList{});
}
