// A page that dies under the robot: the reload's back-off, the purchase chain abandoned, the
// cycle started again once the page is back.

#include "core/automation/page_recovery.h"
#include "automation_rig.h"
#include "test_page_watch.h"

#include <QTest>

using namespace rx42;
using rx42::testing::AutomationRig;
using rx42::testing::ScriptedPage;

namespace {

const QString kUrl = QStringLiteral("https://p2p.example/ru/trade/buy/ETH?fiat=RUB&payment=ALL");

// The robot with its page recovery, as the window binds them; reloads are recorded.
struct RecoveryRig : AutomationRig {
    QStringList reloads;
    PageRecovery recovery{clock, robot, ui.chbx_auto, [this](const QString& url) { reloads << url; }};
};

}  // namespace

// 1 s, 2 s, 4 s ... at most 60 s; a loss while a reload waits is not counted twice; a page that
// held for 60 s brings the delay back to 1 s, one that held less does not.
void PageRecoveryTest::reload_delays_back_off_and_reset()
{
    SimulatedScheduler clock;
    QStringList reloads;
    ReloadBackoff backoff(clock, [&](const QString& url) { reloads << url; });

    QList<qint64> delays;
    for (int i = 0; i < 8; ++i) {
        delays << backoff.page_lost(QStringLiteral("u%1").arg(i));
        clock.advance(delays.last() - 1);
        QCOMPARE(reloads.size(), i);
        clock.advance(1);
        QCOMPARE(reloads.size(), i + 1);
    }
    QCOMPARE(delays, (QList<qint64>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    QCOMPARE(reloads.last(), QStringLiteral("u7"));

    QCOMPARE(backoff.page_lost("a"), qint64(60000));
    clock.advance(20000);
    QCOMPARE(backoff.page_lost("b"), qint64(40000));  // the waiting reload stays
    clock.advance(40000);
    QCOMPARE(reloads.size(), 9);
    QCOMPARE(reloads.last(), QStringLiteral("a"));

    backoff.page_loaded();
    clock.advance(59000);
    QCOMPARE(backoff.page_lost("c"), qint64(60000));
    clock.advance(60000);
    backoff.page_loaded();
    clock.advance(60000);
    QCOMPARE(backoff.page_lost("d"), qint64(1000));

    // A page that loads by itself while its reload waits: the reload is dropped.
    clock.advance(500);
    backoff.page_loaded();
    clock.advance(5000);
    QCOMPARE(reloads.size(), 10);
    QVERIFY(!backoff.reload_pending());
}

// The renderer dies between the decision and the first purchase click, with a reading on its
// way: the reason is written, the chain and the cycle stop, the late answer is dropped, and no
// click of the old chain reaches the reloaded page. Once it has loaded, the cycle starts again
// at the search step and checks prices.
void PageRecoveryTest::dead_renderer_abandons_the_chain_and_the_cycle_starts_again()
{
    RecoveryRig rig;
    rig.arm_to_buy();
    rig.ui.e_cell_price.set_text("96,00");
    rig.offer("ETH", "95,00", "95,00");
    rig.to_buy_view();
    rig.page.set_latency(200);

    rig.robot.read_buy_price();       // the check passes at 200 ms, Timer_buy runs 300 ms
    rig.clock.advance(220);
    rig.robot.read_sell_order_count();  // an order count on its way, answered at 420 ms
    rig.clock.advance(30);
    QVERIFY(rig.robot.timers.Timer_buy.enabled());
    rig.page.clear_log();
    const qsizetype before = rig.messages().size();

    rig.recovery.renderer_ended(RendererEnd::killed, 9, kUrl);
    QCOMPARE(rig.messages().mid(before),
             (QStringList{"Процесс страницы остановлен (убит, код 9) - перезагрузка через 1 с",
                          "Покупка прервана - страница перезагружается"}));
    QCOMPARE(rig.running(), QStringList{});
    QCOMPARE(rig.ui.e_cell_price.text(), QString());

    // The narrow spread of the page that comes back buys nothing.
    rig.offer("ETH", "95,10", "95,00");
    rig.clock.advance(999);
    QCOMPARE(rig.reloads, QStringList{});
    QCOMPARE(rig.messages().size(), before + 2);  // the late count answered nothing
    rig.clock.advance(1);
    QCOMPARE(rig.reloads, QStringList{kUrl});
    QCOMPARE(rig.messages().last(), QString("Перезагружаем страницу"));

    rig.recovery.main_frame_loaded(kUrl);
    QCOMPARE(rig.messages().last(), QString("Запускаем цикл проверки цен"));
    const qsizetype resumed = rig.messages().size();
    rig.clock.advance(60000);
    QVERIFY2(!rig.messages().mid(resumed).filter(QRegularExpression("^Проверяем цены - продажа=")).isEmpty(),
             qPrintable(rig.messages().join(u'\n')));
    for (const QString& click : rig.page.clicks())
        QVERIFY2(!QStringList({"offer buy", "all amount", "confirm"}).contains(click), qPrintable(click));
    QCOMPARE(rig.messages().filter("запускаем покупку").size(), 1);  // the one before the loss
}

void PageRecoveryTest::failed_load_is_reloaded_only_while_automat_data()
{
    QTest::addColumn<bool>("automat");
    QTest::newRow("автомат ticked") << true;
    QTest::newRow("автомат unticked") << false;
}

// A failed main-frame load with "автомат" ticked: the reason, then reloads with a growing delay;
// the browser's error page in between is not the page coming back. Unticked, the error page
// alone tells the user, as before.
void PageRecoveryTest::failed_load_is_reloaded_only_while_automat()
{
    QFETCH(bool, automat);
    RecoveryRig rig;
    rig.ui.chbx_auto.set_checked(automat);
    rig.ui.e_threshold.set_text("0,50");
    rig.offer("ETH", "96,00", "95,00");
    rig.robot.start_cycle();
    rig.clock.advance(100);
    const qsizetype before = rig.messages().size();

    rig.recovery.main_frame_failed(-102, "ERR_CONNECTION_REFUSED", kUrl);
    rig.recovery.main_frame_loaded("data:text/html;charset=utf-8;base64,PGh0bWw+");
    rig.clock.advance(1000);
    if (!automat) {
        QCOMPARE(rig.messages().size(), before);
        QCOMPARE(rig.reloads, QStringList{});
        return;
    }
    QCOMPARE(rig.reloads, QStringList{kUrl});
    rig.recovery.main_frame_failed(-102, "ERR_CONNECTION_REFUSED", kUrl);
    QCOMPARE(rig.messages().mid(before),
             (QStringList{"Страница не загрузилась (ERR_CONNECTION_REFUSED, код -102) - перезагрузка через 1 с",
                          "Перезагружаем страницу",
                          "Страница не загрузилась (ERR_CONNECTION_REFUSED, код -102) - перезагрузка через 2 с"}));
    rig.clock.advance(2000);
    QCOMPARE(rig.reloads.size(), 2);

    rig.recovery.main_frame_loaded(kUrl);
    QCOMPARE(rig.messages().last(), QString("Запускаем цикл проверки цен"));
    rig.clock.advance(30000);
    QVERIFY(!rig.messages().filter(QRegularExpression("^Проверяем цены")).isEmpty());
}
