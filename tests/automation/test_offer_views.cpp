// Each side is read on its own view, and the purchase clicks go to the buy view, on pages that
// open on either view, with or without marks of their own, under any address, with and without
// currencies and with rotations faster than a check.

#include "test_automation.h"

#include "automation_rig.h"
#include "core/automation/offer_views.h"

#include <QTest>

using namespace rx42;
using namespace rx42::testing;

using View = OfferViews::View;
using PageView = ScriptedPage::View;

Q_DECLARE_METATYPE(std::optional<rx42::OfferViews::View>)
Q_DECLARE_METATYPE(rx42::testing::ScriptedPage::Marks)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kDefaultAddress = QStringLiteral("https://p2p.example/ru/trade/buy/ETH?fiat=RUB&payment=ALL");

QStringList checks_of(const AutomationRig& rig)
{
    QStringList out;
    for (const QString& message : rig.messages()) {
        if (message.startsWith(QStringLiteral("Проверяем цены")))
            out.append(message);
    }
    return out;
}

}  // namespace

void OfferViewsTest::view_of_address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<std::optional<View>>("view");
    QTest::newRow("exchange's default address") << kDefaultAddress << std::optional<View>(View::buy);
    QTest::newRow("sell offers") << "https://p2p.example/ru/trade/sell/BTC?fiat=RUB" << std::optional<View>(View::sell);
    QTest::newRow("path ending in the side") << "https://p2p.example/en/trade/sell" << std::optional<View>(View::sell);
    QTest::newRow("side only in the query") << "https://p2p.example/ru/trade?side=/sell/" << std::optional<View>();
    QTest::newRow("side as a fragment") << "https://p2p.example/ru/#/sell/ETH" << std::optional<View>();
    QTest::newRow("both in the path") << "https://p2p.example/buy/sell/ETH" << std::optional<View>();
    QTest::newRow("practice page") << "qrc:/practice/p2p.html?view=sell" << std::optional<View>();
    QTest::newRow("word inside another") << "https://p2p.example/ru/trade/buyers/ETH" << std::optional<View>();
    QTest::newRow("blank page") << "about:blank" << std::optional<View>();
}

void OfferViewsTest::view_of_address()
{
    QFETCH(QString, address);
    QFETCH(std::optional<View>, view);
    QCOMPARE(rx42::view_of_address(address), view);
}

void OfferViewsTest::view_marks_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<std::optional<View>>("button");
    QTest::addColumn<QString>("button_text");
    QTest::addColumn<std::optional<View>>("view");
    const std::optional<View> none;
    QTest::newRow("exchange's buy button") << R"(["Купить ETH",null])" << std::optional(View::buy) << "Купить ETH"
                                           << std::optional(View::buy);
    QTest::newRow("sell button, in another case")
        << R"(["  ПРОДАТЬ USDT ",null])" << std::optional(View::sell) << "ПРОДАТЬ USDT" << std::optional(View::sell);
    QTest::newRow("English buttons") << R"(["Buy BTC","Sell"])" << std::optional(View::buy) << "Buy BTC"
                                     << std::optional(View::buy);
    QTest::newRow("the button wins over the switch")
        << R"(["Продать ETH","Купить"])" << std::optional(View::sell) << "Продать ETH" << std::optional(View::sell);
    QTest::newRow("button without text: the switch") << R"(["","Продать"])" << none << "" << std::optional(View::sell);
    QTest::newRow("button of another word") << R"(["Подробнее",null])" << none << "Подробнее" << none;
    QTest::newRow("word not at the start") << R"(["Не купить",null])" << none << "Не купить" << none;
    QTest::newRow("no marks") << "[null,null]" << none << "" << none;
    QTest::newRow("not JSON") << "Купить" << none << "" << none;
    QTest::newRow("empty answer") << "" << none << "" << none;
}

void OfferViewsTest::view_marks()
{
    QFETCH(QString, answer);
    QFETCH(std::optional<View>, button);
    QFETCH(QString, button_text);
    QFETCH(std::optional<View>, view);
    const ViewMarks marks = read_view_marks(answer);
    QCOMPARE(marks.button, button);
    QCOMPARE(marks.button_text, button_text);
    QCOMPARE(marks.view(), view);
}

// A cycle of a minute on pages that open on either view, with the rotation swept from faster than
// one read to slower than a whole check. Every check shows each side's own price: 96,50 on the
// sell view and 95,00 on the buy view for ETH (a true spread of 1,50, above the threshold of
// 1,00), and the mirror for BTC (a loss). So ETH is bought, always with its clicks on the buy
// view, and BTC never.
void OfferViewsTest::each_side_read_on_its_own_view_data()
{
    QTest::addColumn<PageView>("opens_on");
    QTest::addColumn<QString>("address");
    QTest::addColumn<ScriptedPage::Marks>("marks");
    QTest::addColumn<QStringList>("currencies");
    QTest::addColumn<int>("switch_delay");

    const QString sell_address = QStringLiteral("https://p2p.example/ru/trade/sell/ETH");
    const QString other_path = QStringLiteral("http://127.0.0.1:8080/offers/list.html");
    ScriptedPage::Marks button;  // "Купить ETH" / "Продать ETH"
    ScriptedPage::Marks switch_only;
    switch_only.button_text = QString();
    switch_only.switch_marks = true;
    ScriptedPage::Marks none;
    none.button = false;

    struct Page {
        const char* name;
        PageView opens_on;
        QString address;
        ScriptedPage::Marks marks;
    };
    const Page pages[] = {
        {"default address, buy view, button says so", PageView::Buy, kDefaultAddress, button},
        {"default address, no marks", PageView::Buy, kDefaultAddress, none},
        {"sell address, sell view, no marks", PageView::Sell, sell_address, none},
        {"sell address, sell view, switch marks", PageView::Sell, sell_address, switch_only},
        {"other path, sell view, button says so", PageView::Sell, other_path, button},
        {"other path, buy view, no marks", PageView::Buy, other_path, none},
        {"buy address but sell view, button says so", PageView::Sell, kDefaultAddress, button},
    };
    for (const Page& page : pages) {
        for (const QStringList& currencies : {QStringList{}, QStringList{"ETH"}, QStringList{"BTC", "ETH"}}) {
            for (const int switch_delay : {400, 1500}) {
                QTest::addRow("%s; %lld currencies; switch %d ms", page.name, qlonglong(currencies.size()),
                              switch_delay)
                    << page.opens_on << page.address << page.marks << currencies << switch_delay;
            }
        }
    }
}

void OfferViewsTest::each_side_read_on_its_own_view()
{
    QFETCH(PageView, opens_on);
    QFETCH(QString, address);
    QFETCH(ScriptedPage::Marks, marks);
    QFETCH(QStringList, currencies);
    QFETCH(int, switch_delay);

    const QStringList own_prices{"Проверяем цены - продажа=96,50 покупка=95,00",
                                 "Проверяем цены - продажа=95,00 покупка=96,50"};
    int checks = 0;
    int purchases = 0;
    const QList<int> rotations = currencies.size() > 1 ? QList<int>{300, 1100, 2600, 3700, 5200, 9000}
                                                        : QList<int>{8000};
    for (const int rotation : rotations) {
        AutomationRig rig;
        rig.arm_to_buy(QStringLiteral("1,00"));
        rig.page.set_view(opens_on);
        rig.page.set_marks(marks);
        rig.page.set_currency(currencies.isEmpty() ? QStringLiteral("ETH") : currencies.first());
        rig.robot.page_loaded(address);
        rig.tick(currencies);
        rig.offer("ETH", "96,50", "95,00");
        rig.offer("BTC", "95,00", "96,50");
        TradingTimers& t = rig.robot.timers;
        t.timer_cell_price.set_interval(1000);
        t.Timer_buy_price.set_interval(1000);
        t.Timer_switcher.set_interval(switch_delay);
        t.Timer_curr_switcher.set_interval(rotation);

        rig.robot.start_cycle();
        rig.clock.advance(60000);

        const QString where = QStringLiteral("rotation %1").arg(rotation);
        for (const QString& check : checks_of(rig)) {
            ++checks;
            QVERIFY2(own_prices.contains(check), qPrintable(where + ": " + check));
        }
        for (const QString& click : rig.page.purchase_clicks())
            QVERIFY2(click.endsWith(QLatin1String(" ETH on the buy view")), qPrintable(where + ": " + click));
        purchases += int(rig.page.purchase_clicks().count(QStringLiteral("confirm ETH on the buy view")));
        QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(u'\n')));
    }
    QVERIFY(checks > 0);
    QVERIFY(purchases > 0);
}

// A page shown under the robot's feet after its decision (a click by hand in the page, a page
// that changed its view itself): before the offer's buy click the page is asked again, and where
// the button says anything but buy, or the switch marks the sell view, the purchase is cancelled
// with a line and the cycle goes on.
void OfferViewsTest::buy_click_checks_the_view_once_more_data()
{
    QTest::addColumn<PageView>("view_at_click");
    QTest::addColumn<std::optional<QString>>("button_text");
    QTest::addColumn<bool>("switch_marks");
    QTest::addColumn<QString>("line");  // empty: the offer is bought

    const std::optional<QString> own;
    QTest::newRow("still on the buy view") << PageView::Buy << own << false << QString();
    QTest::newRow("the page turned to its sell view")
        << PageView::Sell << own << false << "Покупка отменена - кнопка предложения не \"Купить\": Продать ETH";
    QTest::newRow("a button of another word")
        << PageView::Buy << std::optional<QString>("Подробнее") << false
        << "Покупка отменена - кнопка предложения не \"Купить\": Подробнее";
    QTest::newRow("button without text, switch on sell")
        << PageView::Sell << std::optional<QString>("") << true << "Покупка отменена - страница на виде продажи";
    QTest::newRow("button without text, switch on buy") << PageView::Buy << std::optional<QString>("") << true
                                                        << QString();
    QTest::newRow("no marks at all: the robot's own view decides")
        << PageView::Buy << std::optional<QString>("") << false << QString();
}

void OfferViewsTest::buy_click_checks_the_view_once_more()
{
    QFETCH(PageView, view_at_click);
    QFETCH(std::optional<QString>, button_text);
    QFETCH(bool, switch_marks);
    QFETCH(QString, line);

    AutomationRig rig;
    rig.arm_to_buy(QStringLiteral("1,00"));
    rig.tick({"ETH", "BTC"});
    rig.offer("ETH", "96,50", "95,00");
    rig.robot.timers.Timer_curr_switcher.set_interval(60000);
    rig.robot.start_cycle();
    while (!rig.robot.timers.Timer_buy.enabled() && rig.clock.now_ms() < 60000)
        rig.clock.advance(10);
    QVERIFY(rig.robot.timers.Timer_buy.enabled());

    rig.page.set_view(view_at_click);
    ScriptedPage::Marks marks;
    marks.button_text = button_text;
    marks.switch_marks = switch_marks;
    rig.page.set_marks(marks);
    rig.page.clear_log();
    rig.clock.advance(4000);  // the chain's delays

    if (line.isEmpty()) {
        QCOMPARE(rig.page.purchase_clicks(),
                 (QStringList{"offer buy ETH on the buy view", "all amount ETH on the buy view",
                              "confirm ETH on the buy view"}));
        return;
    }
    rig.clock.advance(56000);
    QCOMPARE(rig.page.purchase_clicks(), QStringList{});
    QVERIFY2(rig.messages().contains(line), qPrintable(rig.messages().join(u'\n')));
    QVERIFY(rig.robot.session_record().rejections("ETH", RejectReason::wrong_view) >= 1);
    // The cycle goes on: the rotation and the reads run again.
    QVERIFY(rig.robot.timers.Timer_curr_switcher.enabled() || rig.page.received_names().contains("currency BTC"));
    QVERIFY(rig.page.received_names().contains("order count"));
}

// The robot's own switch click or a page load while the page is asked for its view: the answer
// is taken for the view the page showed when it answered.
void OfferViewsTest::answers_racing_switches_and_loads()
{
    {
        // A switch pressed by hand while the marks are on their way.
        AutomationRig rig;
        rig.page.set_latency(200);
        rig.robot.page_load_started(kDefaultAddress);
        rig.offer("ETH", "96,50", "95,00");
        rig.robot.read_sell_price();       // asks the page first
        rig.clock.advance(50);
        rig.robot.switch_view();        // the page is on its sell view once this arrives
        rig.clock.advance(2000);
        QCOMPARE(rig.page.view(), PageView::Sell);
        QCOMPARE(rig.ui.e_cell_price.text(), QString("96,50"));
        QCOMPARE(rig.robot.timers.Timer_switcher.enabled(), false);
    }
    {
        // A load while the marks are on their way: the old page's answer is not taken, the page is
        // asked again.
        AutomationRig rig;
        rig.page.set_latency(200);
        rig.offer("ETH", "96,50", "95,00");
        rig.robot.page_load_started(kDefaultAddress);
        rig.robot.read_sell_price();
        rig.clock.advance(50);
        rig.page.set_view(PageView::Sell);  // the new page opens on its sell view
        rig.robot.page_load_started(QStringLiteral("https://p2p.example/ru/trade/sell/ETH"));
        rig.clock.advance(2000);
        QCOMPARE(rig.page.received_names(), (QStringList{"view marks", "view marks", "price"}));
        QCOMPARE(rig.ui.e_cell_price.text(), QString("96,50"));
    }
}
