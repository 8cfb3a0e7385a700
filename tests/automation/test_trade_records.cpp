// What the robot records for the trader: prices read as decimals, the protocol's records and
// their CSV export, the rejected offers, and the bounded price history of the chart.

#include "core/automation/price_history.h"
#include "core/automation/session_record.h"
#include "automation_rig.h"
#include "test_automation.h"
#include "core/trading_limits/decimal_price.h"

#include <QTest>

using namespace rx42;
using rx42::testing::AutomationRig;

namespace {

// The CSV's rows without the byte order mark, split at CR LF.
QStringList rows_of(const QByteArray& csv)
{
    if (!csv.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("no byte order mark")};
    QStringList rows = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    if (rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

const QString kHeader =
    QStringLiteral(R"("дата";"время";"валюта";"событие";"цена продажи";"цена покупки";"спред";"решение")");

// The fields of a row of the program's CSV (every field quoted, ";" between), joined by "|".
QString fields_of(const QString& row)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row.at(i);
        if (quoted && c == u'"' && i + 1 < row.size() && row.at(i + 1) == u'"') {
            field += u'"';
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u';' && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields.join(u'|');
}

}  // namespace

void TradeRecordsTest::decimal_prices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("as_page_price");  // "-": not a number
    QTest::addColumn<QString>("as_typed_price");

    QTest::newRow("two decimals") << "95.50" << "95.50" << "95.50";
    QTest::newRow("decimal comma") << "95,5" << "95.5" << "95.5";
    QTest::newRow("grouping comma and point") << "250,900.00" << "250900.00" << "-";
    QTest::newRow("grouping point and comma") << "250.900,00" << "250900.00" << "-";
    QTest::newRow("grouping blanks") << QString::fromUtf8("250\u00a0900,00") << "250900.00" << "250900.00";
    QTest::newRow("three digits after one separator") << "250,900" << "250900" << "250.900";
    QTest::newRow("repeated grouping") << "1,234,567" << "1234567" << "-";
    QTest::newRow("whole number, blanks around") << " 96 " << "96" << "96";
    QTest::newRow("negative") << "-1.5" << "-1.5" << "-";
    QTest::newRow("currency sign") << QString::fromUtf8("\u20bd95.50") << "-" << "-";
    QTest::newRow("letters") << "abc" << "-" << "-";
    QTest::newRow("trailing separator") << "95." << "-" << "-";
    QTest::newRow("two decimal points") << "9.5.00" << "-" << "-";
    QTest::newRow("empty") << "" << "-" << "-";
    QTest::newRow("too many digits") << "1234567890123" << "-" << "-";
}

void TradeRecordsTest::decimal_prices()
{
    QFETCH(QString, text);
    QFETCH(QString, as_page_price);
    QFETCH(QString, as_typed_price);

    const auto shown = [](const std::optional<DecimalPrice>& p) { return p ? p->text() : QStringLiteral("-"); };
    QCOMPARE(shown(read_page_price(text)), as_page_price);
    QCOMPARE(shown(read_typed_price(text)), as_typed_price);
}

void TradeRecordsTest::decimal_arithmetic()
{
    const DecimalPrice a = *read_page_price("96.5");
    const DecimalPrice b = *read_page_price("95.25");
    QCOMPARE(a.minus(b).text(), QStringLiteral("1.25"));
    QCOMPARE(b.minus(a).text(), QStringLiteral("-1.25"));
    QCOMPARE(read_page_price("0.05")->minus(*read_page_price("0.5")).text(), QStringLiteral("-0.45"));
    QCOMPARE(a.compare(*read_typed_price("96.50")), 0);
    QCOMPARE(a.compare(*read_typed_price("96")), 1);
    QCOMPARE(read_page_price("999,999,999.99")->compare(*read_typed_price("0.000001")), 1);
}

void TradeRecordsTest::csv_rows_data()
{
    QTest::addColumn<QStringList>("record");  // currency, event, sell, buy, spread, decision
    QTest::addColumn<QString>("row");         // after the date and time

    // Every field quoted and ";"-separated: a spreadsheet in a Russian locale splits on ";", and a
    // page's text never becomes a cell of its own.
    QTest::newRow("plain event") << QStringList{"", "Загружаем сайт", "", "", "", ""}
                                 << R"("";"Загружаем сайт";"";"";"";"")";
    QTest::newRow("check with prices")
        << QStringList{"ETH", "Проверяем цены - продажа=250,900.00 покупка=250,880.00", "250900.00", "250880.00", "20.00",
                       "спред мал"}
        << R"("ETH";"Проверяем цены - продажа=250,900.00 покупка=250,880.00";"250900.00";"250880.00";"20.00";"спред мал")";
    QTest::newRow("trailing blank kept")
        << QStringList{"ETH", "9600-9500>050,запускаем покупку! ", "96.00", "95.00", "1.00", "покупка"}
        << R"("ETH";"9600-9500>050,запускаем покупку! ";"96.00";"95.00";"1.00";"покупка")";
    QTest::newRow("quotes doubled") << QStringList{"BTC", "Фейк-контроль - 1\"2", "", "", "", "фейк"}
                                    << R"("BTC";"Фейк-контроль - 1""2";"";"";"";"фейк")";
    QTest::newRow("line break quoted") << QStringList{"", "a\nb", "", "", "", ""} << "\"\";\"a\nb\";\"\";\"\";\"\";\"\"";
    QTest::newRow("page text that a spreadsheet would run")
        << QStringList{"ETH", "Проверка цен невозможна - не число: покупка==1+2", "96.00", "=HYPERLINK(\"x\")", "", "не число"}
        << R"csv("ETH";"Проверка цен невозможна - не число: покупка==1+2";"96.00";"'=HYPERLINK(""x"")";"";"не число")csv";
    QTest::newRow("semicolon inside a field") << QStringList{"", "a;=1+2", "", "", "", ""}
                                              << R"("";"a;=1+2";"";"";"";"")";
    QTest::newRow("signs") << QStringList{"", "@x", "-5", "+cmd", "-0.45", ""}
                           << R"("";"'@x";"-5";"'+cmd";"-0.45";"")";
}

void TradeRecordsTest::csv_rows()
{
    QFETCH(QStringList, record);
    QFETCH(QString, row);

    SessionRecord journal;
    const QDateTime when(QDate(2021, 3, 17), QTime(9, 5, 7));
    journal.add({when, record[0], record[1], record[2], record[3], record[4], record[5]});
    QCOMPARE(rows_of(protocol_csv(journal, when)), QStringList({kHeader, QStringLiteral(R"("2021-03-17";"09:05:07";)") + row}));
}

// The records follow the protocol memo, each line with the prices and the decision of its moment;
// the rejections are counted per currency and reason and close the export.
void TradeRecordsTest::records_follow_the_protocol()
{
    AutomationRig rig;
    rig.robot.timers.Timer_curr_switcher.set_interval(60000);  // long enough for a check
    rig.ui.e_threshold.set_text("0,50");
    rig.tick({"ETH", "BTC"});
    rig.robot.change_currency_handled();  // ETH
    const auto answer_buy = [&rig](const QString& sell, const QString& buy) {
        rig.ui.e_cell_price.set_text(sell);
        rig.robot.wait_buy_price = true;
        rig.robot.take_console_line(buy);
    };
    const auto answer_count = [&rig](const QString& count) {
        rig.robot.wait_orders = true;
        rig.robot.take_console_line(count);
    };
    answer_count("25");                 // fake-band hit
    answer_buy("96,00", "95,00");       // wide, but the offer is fake
    answer_count("12");
    answer_buy("95,20", "95,00");       // spread too small
    answer_buy("96.00", "95.5");        // different decimals
    answer_buy("-96.00", "200.00");     // no price
    rig.ui.chbx_prot.set_checked(false);
    answer_buy("95,20", "95,10");       // not in the memo: not recorded
    rig.ui.chbx_prot.set_checked(true);
    rig.robot.change_currency_handled();  // BTC
    answer_buy("96,00", "9x");          // no number
    answer_buy("3,000,100.00", "3,000,000.00");  // a purchase
    rig.robot.stop_cycle_at_users_request();

    QStringList rows = rows_of(protocol_csv(rig.robot.session_record(), rig.now));
    QCOMPARE(rows.takeFirst(), kHeader);
    for (QString& row : rows)
        row = fields_of(row).remove(QStringLiteral("2021-03-17|09:05:07|"));
    QCOMPARE(rows, QStringList({
                       "|Меняем тип валюты||||",
                       "ETH|Фейк-контроль - 25||||фейк",
                       "ETH|Проверяем цены - продажа=96,00 покупка=95,00|96.00|95.00|1.00|фейк",
                       "ETH|Фейк-контроль - 12||||",
                       "ETH|Проверяем цены - продажа=95,20 покупка=95,00|95.20|95.00|0.20|спред мал",
                       "ETH|Проверяем цены - продажа=96.00 покупка=95.5|96.00|95.5|0.50|разная запись цен",
                       "ETH|Покупка отклонена - разное число знаков после разделителя: продажа=96.00 покупка=95.5|96.00|95.5|0.50|разная запись цен",
                       "ETH|Проверяем цены - продажа=-96.00 покупка=200.00|-96.00|200.00|-296.00|цена не выше нуля",
                       "ETH|Покупка отклонена - цена не выше нуля: продажа=-96.00 покупка=200.00|-96.00|200.00|-296.00|цена не выше нуля",
                       "ETH|Меняем тип валюты||||",
                       "BTC|Проверка цен невозможна - не число: покупка=9x||||не число",
                       "BTC|Проверяем цены - продажа=3,000,100.00 покупка=3,000,000.00|3000100.00|3000000.00|100.00|покупка",
                       "BTC|300010000-300000000>050,запускаем покупку! |3000100.00|3000000.00|100.00|покупка",
                       "BTC|Цикл остановлен: кнопка \"Остановить цикл\"||||",
                       "BTC|Итого отклонено: не число||||1",
                       "ETH|Итого отклонено: фейк-диапазон||||1",
                       "ETH|Итого отклонено: спред мал||||2",
                       "ETH|Итого отклонено: цена не выше нуля||||1",
                       "ETH|Итого отклонено: разная запись цен||||1",
                   }));
}

void TradeRecordsTest::records_are_bounded()
{
    SessionRecord journal;
    for (int i = 0; i < SessionRecord::kMaxRecords + 5; ++i)
        journal.add({QDateTime(), {}, QString::number(i), {}, {}, {}, {}});
    QCOMPARE(int(journal.records().size()), SessionRecord::kMaxRecords);
    QCOMPARE(journal.records().front().event, QStringLiteral("5"));
    QCOMPARE(journal.records().back().event, QString::number(SessionRecord::kMaxRecords + 4));
}

// However long it runs, a series holds no more than its capacity; recent points keep their
// detail, older ones are merged, and x stays in order from the first point on.
void TradeRecordsTest::thinned_series_stays_bounded()
{
    ThinnedSeries series(100);
    const int total = 100000;
    for (int i = 0; i < total; ++i)
        series.append(QPointF(i, i % 7));
    const QList<QPointF>& p = series.points();
    QVERIFY(p.size() <= 100);
    QVERIFY(p.size() >= 50);
    for (qsizetype i = 1; i < p.size(); ++i)
        QVERIFY2(p.at(i).x() > p.at(i - 1).x(), qPrintable(QString::number(i)));
    QVERIFY(p.first().x() < 1000);  // the start of the session is still there, merged
    for (int back = 1; back <= 40; ++back)  // the newest points as they came
        QCOMPARE(p.at(p.size() - back), QPointF(total - back, (total - back) % 7));
    for (const QPointF& point : p)
        QVERIFY(point.y() >= 0 && point.y() <= 6);
}

// The chart's data: prices as they arrive in the boxes, per currency; at each check the spread
// and the threshold in price units; each purchase marked at its price.
void TradeRecordsTest::price_history_follows_the_prices()
{
    AutomationRig rig;
    qint64 ms = rig.now.toMSecsSinceEpoch();
    rig.arm_to_buy();
    rig.tick({"ETH"});
    rig.robot.change_currency_handled();
    rig.robot.timers.timer_cell_price.disable();
    rig.offer("ETH", "96,20", "95,40");
    rig.to_buy_view();
    rig.robot.wait_cell_price = true;
    rig.robot.take_console_line("96,20");
    rig.now = rig.now.addSecs(5);
    rig.robot.wait_buy_price = true;
    rig.robot.take_console_line("95,40");  // spread 0,80: a purchase
    rig.clock.advance(10000);
    rig.now = rig.now.addSecs(5);
    rig.robot.wait_cell_price = true;
    rig.robot.take_console_line("junk");  // no price: no point

    const CurrencyHistory* eth = rig.robot.price_history().of("ETH");
    QVERIFY(eth);
    QCOMPARE(eth->sell.points(), QList<QPointF>{QPointF(ms, 96.2)});
    QCOMPARE(eth->buy.points(), QList<QPointF>{QPointF(ms + 5000, 95.4)});
    QCOMPARE(eth->spread.points().size(), 1);
    QCOMPARE(eth->spread.points().first().x(), double(ms + 5000));
    QVERIFY(qFuzzyCompare(eth->spread.points().first().y(), 0.8));
    QCOMPARE(eth->threshold.points(), QList<QPointF>{QPointF(ms + 5000, 0.5)});
    QCOMPARE(eth->purchases, QList<QPointF>{QPointF(ms + 5000, 95.4)});
    QCOMPARE(rig.robot.price_history().currencies().keys(), QStringList{"ETH"});
}

// Where nothing was read for a while the chart's lines are not joined: a gap ends at the first
// price or check after a pause of more than a minute and more than four times the usual pace,
// whatever currency it is of.
void TradeRecordsTest::gaps_split_the_lines_data()
{
    QTest::addColumn<int>("pace_s");   // seconds between prices before and after the pause
    QTest::addColumn<int>("pause_s");
    QTest::addColumn<int>("parts");    // of ETH's sell line

    QTest::newRow("no pause") << 5 << 5 << 1;
    QTest::newRow("under a minute") << 5 << 55 << 1;
    QTest::newRow("ten minutes stopped") << 5 << 600 << 2;
    QTest::newRow("slow pace: a pause of three reads") << 40 << 120 << 1;
    QTest::newRow("slow pace: a pause of five reads") << 40 << 200 << 2;
}

void TradeRecordsTest::gaps_split_the_lines()
{
    QFETCH(int, pace_s);
    QFETCH(int, pause_s);
    QFETCH(int, parts);

    PriceHistory history;
    qint64 at = 1000000;
    const auto read_for = [&](int count) {
        for (int i = 0; i < count; ++i, at += pace_s * 1000) {
            // ETH and BTC in turn: BTC's prices keep ETH's line from a gap.
            history.add_price(i % 2 ? "BTC" : "ETH", PriceHistory::Side::sell, at, 96.0 + i);
            history.add_check(i % 2 ? "BTC" : "ETH", at, 1.0, 0.5);
        }
    };
    read_for(20);
    at += (pause_s - pace_s) * 1000;
    read_for(20);

    QCOMPARE(history.breaks().size(), parts - 1);
    const QList<QPointF>& eth = history.of("ETH")->sell.points();
    const QList<QList<QPointF>> split = split_at_breaks(eth, history.breaks());
    QCOMPARE(split.size(), parts);
    QList<QPointF> joined;
    for (const QList<QPointF>& part : split)
        joined += part;
    QCOMPARE(joined, eth);
    if (parts == 2)
        QCOMPARE(split[1].first().x(), history.breaks().first());
    // A break before the first point or after the last splits nothing.
    QCOMPARE(split_at_breaks(eth, {eth.first().x() - 1, eth.last().x() + 1}).size(), 1);
    QVERIFY(split_at_breaks({}, history.breaks()).isEmpty());
}
