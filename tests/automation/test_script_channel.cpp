#include "test_automation.h"

#include "automation/price_check.h"
#include "automation_rig.h"
#include "common/cp1251.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rx42;
using namespace rx42::testing;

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
    QTest::newRow("order count and sell price take the same message")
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

    rig.robot.Chromium1ConsoleMessage(message);

    QCOMPARE(rig.messages(), lines);
    QCOMPARE(rig.ui.e_cell_price.text(), cell);
    QCOMPARE(rig.ui.e_buy_price.text(), buy);
    QCOMPARE(rig.ui.Memo_html.text(), html);
    QVERIFY(!rig.robot.wait_orders && !rig.robot.wait_buy_price && !rig.robot.wait_cell_price
            && !rig.robot.wait_html);
}

void ScriptChannelTest::first_answer_serves_every_waiting_flag()
{
    AutomationRig rig;
    rig.offer("ETH", "96,00", "95,00", "12");

    // Both reads sent before either answer: the order count serves both flags, the price that
    // follows finds none and is dropped.
    rig.robot.btn_cell_priceClick();
    rig.robot.btn_cell_price2Click();
    rig.clock.advance(100);
    QCOMPARE(rig.messages(), QStringList{"Фейк-контроль - 12"});
    QCOMPARE(rig.ui.e_cell_price.text(), QString("12"));
}

// A reading script whose element is missing answers no reading: every waiting flag takes it, each
// consumer says so in the protocol, and none of them can lead to a purchase.
void ScriptChannelTest::no_reading_answers_every_waiting_flag()
{
    AutomationRig rig;
    rig.ui.e_cell_price.set_text("96,00");
    rig.ui.e_buy_price.set_text("95,00");
    rig.ui.e_porog.set_text("0,50");
    rig.ui.Memo_html.set_text("<p>old</p>");
    rig.robot.wait_orders = rig.robot.wait_buy_price = rig.robot.wait_cell_price = rig.robot.wait_html = true;

    rig.robot.Chromium1ScriptAnswer(PageAnswer{QString(), true});

    QCOMPARE(rig.messages(), (QStringList{"Фейк-контроль - нет данных",
                                          "Проверка цен невозможна - нет данных: покупка",
                                          "Цена продажи - нет данных", "HTML страницы - нет данных"}));
    QVERIFY(rig.robot.fake_found);
    QCOMPARE(rig.ui.e_cell_price.text(), QString());
    QCOMPARE(rig.ui.e_buy_price.text(), QString());
    QCOMPARE(rig.ui.Memo_html.text(), QString());
    QVERIFY(!rig.robot.wait_orders && !rig.robot.wait_buy_price && !rig.robot.wait_cell_price
            && !rig.robot.wait_html);
    QVERIFY(!rig.robot.timers.Timer_buy.enabled());

    // With no flag waiting it changes nothing.
    rig.robot.Chromium1ScriptAnswer(PageAnswer{QString(), true});
    QCOMPARE(rig.messages().size(), 4);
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
    rig.ui.chbx_auto.set_checked(true);
    rig.ui.chbx_autobuy.set_checked(true);
    rig.ui.e_porog.set_text("0,50");
    rig.page.set_price("ETH", ScriptedPage::View::Sell, "96,00");
    rig.page.set_order_count("ETH", ScriptedPage::View::Sell, "12");
    if (missing != "price")
        rig.page.set_price("ETH", ScriptedPage::View::Buy, "95,00");
    if (missing != "order count")
        rig.page.set_order_count("ETH", ScriptedPage::View::Buy, "15");
    rig.robot.timers.timer_cell_price.set_interval(2000);  // after the view switch

    rig.robot.btn_cell_priceClick();  // sell side first, then the cycle goes round
    rig.clock.advance(30000);

    const QStringList lines = rig.messages();
    QVERIFY(rig.page.clicks().contains("view switch"));
    QVERIFY2(!rig.page.clicks().contains("offer buy"), qPrintable(lines.join('\n')));
    QVERIFY(lines.filter("запускаем покупку").isEmpty());
    // Sell side, buy side, sell side again: each answer where it belongs.
    QCOMPARE(lines.mid(0, 4), QStringList{"Фейк-контроль - 12"} + buy_side_lines + QStringList{"Фейк-контроль - 12"});
    QCOMPARE(rig.ui.e_cell_price.text(), QString("96,00"));
}

void ScriptChannelTest::an_order_count_is_no_price_data()
{
    QTest::addColumn<QStringList>("answers");  // "<flags set>|<answer>", in order
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("buy-side flag beside the count")
        << QStringList{"orders buy|5"}
        << QStringList{"Фейк-контроль - 5", "Проверка цен невозможна - ответ фейк-контроля: покупка=5"};
    QTest::newRow("sell-side box holding a count")
        << QStringList{"orders cell|12000", "buy|95,80"}
        << QStringList{"Фейк-контроль - 12000", "Проверка цен невозможна - ответ фейк-контроля: продажа=12000"};
    QTest::newRow("a sell-side price read after it")
        << QStringList{"orders cell|12000", "cell|96,00", "buy|95,00"}
        << QStringList{"Фейк-контроль - 12000", "Проверяем цены - продажа=96,00 покупка=95,00",
                       "9600-9500>050,запускаем покупку! "};
}

// One answer serves every waiting flag, and the one the fake control takes is the order count's:
// a price box may show it, but no purchase is decided on it.
void ScriptChannelTest::an_order_count_is_no_price()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, lines);

    AutomationRig rig;
    rig.ui.e_porog.set_text("0,50");
    rig.ui.e_cell_price.set_text("96,00");
    for (const QString& answer : answers) {
        const QStringList flags = answer.section('|', 0, 0).split(' ');
        rig.robot.wait_orders = flags.contains("orders");
        rig.robot.wait_buy_price = flags.contains("buy");
        rig.robot.wait_cell_price = flags.contains("cell");
        rig.robot.Chromium1ConsoleMessage(answer.section('|', 1));
    }

    QCOMPARE(rig.messages(), lines);
    QCOMPARE(rig.robot.timers.Timer_buy.enabled(), lines.last().endsWith("покупку! "));
}

// A page answering later than the 300 ms of the price step: each order count finds the price flag
// set beside its own, and the cycle goes round without a purchase, although the counts taken for
// prices (sell 15, buy 12) would pass the check.
void ScriptChannelTest::answers_later_than_the_price_step_never_buy()
{
    AutomationRig rig;
    rig.ui.chbx_auto.set_checked(true);
    rig.ui.chbx_autobuy.set_checked(true);
    rig.ui.e_porog.set_text("0,01");
    rig.offer("ETH", "96,00", "95,00", "12", "15");
    rig.page.set_latency(400);

    rig.robot.btn_searchClick();
    rig.clock.advance(60000);

    QVERIFY(!rig.page.clicks().contains("offer buy"));
    const QStringList lines = rig.messages();
    QVERIFY(lines.filter("запускаем покупку").isEmpty());
    QVERIFY2(lines.contains("Проверка цен невозможна - ответ фейк-контроля: покупка=12"), qPrintable(lines.join('\n')));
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
    rig.ui.e_porog.set_text("0,50");
    rig.ui.e_cell_price.set_text("9600,00");
    rig.robot.wait_orders = rig.robot.wait_html = true;
    rig.robot.Chromium1ConsoleMessage(answer);
    rig.robot.wait_buy_price = true;
    rig.robot.Chromium1ConsoleMessage(answer);

    QCOMPARE(rig.ui.e_buy_price.text(), head);
    QCOMPARE(rig.messages(), (QStringList{"Фейк-контроль - " + head,
                                          "Проверка цен невозможна - не число: покупка=" + head}));
    QVERIFY(!rig.robot.fake_found);
    QVERIFY(!rig.robot.timers.Timer_buy.enabled());
    QCOMPARE(rig.ui.Memo_html.text(), through_cp1251(answer));
    if (through_cp1251(answer) == answer)
        QCOMPARE(rig.ui.Memo_html.text().constData(), answer.constData());

    rig.robot.wait_cell_price = true;
    rig.robot.Chromium1ConsoleMessage(answer);
    QCOMPARE(rig.ui.e_cell_price.text(), head);
}

void ScriptChannelTest::debugging_script_is_sent_unchanged_and_answers_a_flag()
{
    AutomationRig rig;
    const QString script = "  console.log(1) ";  // blanks included: sent exactly as typed
    rig.ui.e_script.set_text(script);
    rig.page.set_script_answer(script, "1");
    rig.robot.wait_cell_price = true;

    rig.robot.BitBtn1Click();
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
    rig.robot.Chromium1TextResultAvailable("<html>source</html>");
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

    rig.robot.btn2Click();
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
