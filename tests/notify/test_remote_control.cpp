#include "test_notify.h"

#include "automation_rig.h"
#include "core/automation/page_scripts.h"
#include "core/journal/notify_journal.h"
#include "core/notify/remote_control.h"
#include "fake_bot_api.h"
#include "platform/notify/telegram_poller.h"
#include "wait_until.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace rx42;
using namespace rx42::testing;

namespace {

const QString kToken = QStringLiteral("777:remote-TOKEN");
const QString kChat = QStringLiteral("-1001234567890");  // a supergroup's id: past 32 bits

// The robot ready to decide on ETH's buy side, with its remote control listening to kChat.
struct RemoteRig : AutomationRig {
    RemoteControl remote{robot, controls};
    int decided = 0;

    RemoteRig()
    {
        ready_to_decide();
        remote.set_chat(kChat);
        QObject::connect(&robot.events(), &RobotEvents::purchase_decided, &remote, [this] { ++decided; });
    }

    // One passing buy-side check and time for its chain: "B" confirmed, "D" a dry run's line,
    // "H" held back, "-" anything else.
    QString attempt()
    {
        const int confirms_before = confirms();
        const int lines_before = int(messages().size());
        ui.e_cell_price.set_text("96,00");
        page.set_price("ETH", ScriptedPage::View::Buy, "95,00");
        robot.wait_buy_price = true;
        robot.take_console_line("95,00");
        clock.advance(10000);
        const QStringList lines = messages().mid(lines_before);
        if (confirms() > confirms_before)
            return QStringLiteral("B");
        if (!lines.filter(QStringLiteral("Пробный прогон - купили бы")).isEmpty())
            return QStringLiteral("D");
        if (!lines.filter(QStringLiteral("Покупка отложена - ")).isEmpty())
            return QStringLiteral("H");
        return QStringLiteral("-");
    }
    int confirms() const { return int(page.received_names().count(QStringLiteral("confirm"))); }

    QString command(const QString& text, const QString& chat = kChat)
    {
        RemoteUpdate update;
        update.chat = chat;
        update.text = text;
        return remote.handle(update).value_or(QStringLiteral("<none>"));
    }
};

}  // namespace

// Updates waiting before the start and those dated before it are dropped; another chat's command
// is not obeyed (and said); the configured chat's /status is answered, in the order they came.
void RemoteControlTest::stale_and_foreign_updates_are_not_obeyed()
{
    FakeBotApi api(kToken);
    QVERIFY(api.start());
    RemoteRig rig;
    TelegramPoller::Tuning tuning;
    tuning.long_poll_seconds = 2;
    TelegramPoller poller(tuning);
    poller.set_target(api.base(), kToken);
    QStringList replies;
    QStringList foreign;
    QObject::connect(&poller, &TelegramPoller::update_received, &rig.remote, [&](const RemoteUpdate& update) {
        if (const auto reply = rig.remote.handle(update))
            replies << *reply;
    });
    QObject::connect(&rig.remote, &RemoteControl::foreign_update, &rig.remote,
                     [&](const RemoteUpdate& update) { foreign << update.chat + u' ' + update.text; });

    api.add_message(kChat, QStringLiteral("/pause"));  // before the program started
    poller.start(QDateTime::currentSecsSinceEpoch() - 1);
    QVERIFY(wait_until([&] { return api.update_requests() >= 2; }));
    api.add_message(kChat, QStringLiteral("/stop"), QDateTime::currentSecsSinceEpoch() - 3600);
    api.add_message(QStringLiteral("666"), QStringLiteral("/pause"));
    api.add_message(kChat, QStringLiteral("/status"));
    QVERIFY(wait_until([&] { return !replies.isEmpty(); }));

    QCOMPARE(foreign, QStringList{QStringLiteral("666 /pause")});
    QCOMPARE(replies.size(), 1);
    QVERIFY2(replies.first().startsWith(QStringLiteral("Состояние: автомат включен, автопокупка включена")), qPrintable(replies.first()));
    QVERIFY(replies.first().contains(QStringLiteral("Неоплаченных покупок нет")));
    QVERIFY(!rig.robot.unpaid().paused());
    QVERIFY(rig.ui.chbx_auto.checked());
    QCOMPARE(rig.messages().filter(QStringLiteral("Стоп")).size(), 0);
}

// /pause: the next passing check starts no purchase chain and says why; /resume: the one after it
// does. Neither command clicks anything on the page; no command buys; /stop is the stop button.
void RemoteControlTest::pause_holds_the_next_purchase_until_resume()
{
    RemoteRig rig;
    QCOMPARE(rig.command(QStringLiteral("/pause")), QStringLiteral("Пауза: новых покупок не будет до /resume"));
    QVERIFY(rig.page.received_names().isEmpty());
    QCOMPARE(rig.attempt(), QStringLiteral("H"));
    QCOMPARE(rig.decided, 0);
    QVERIFY(rig.messages().contains(QStringLiteral("Покупка отложена - робот на паузе")));
    QCOMPARE(rig.command(QStringLiteral("/resume@rx42_bot")), QStringLiteral("Пауза снята"));
    QCOMPARE(rig.attempt(), QStringLiteral("B"));
    QCOMPARE(rig.decided, 1);
    QVERIFY(rig.command(QStringLiteral("/buy ETH")).startsWith(QStringLiteral("Команды: ")));
    rig.robot.timers.timer_cell_price.enable();
    QCOMPARE(rig.command(QStringLiteral("/stop")), QStringLiteral("Остановлено (кнопка стоп)"));
    QCOMPARE(rig.running(), QStringList());
}

// One unpaid purchase holds the next, also in the next run on the same journal; the message's
// "Оплачено" button releases it. A dry run's purchase is never unpaid.
void RemoteControlTest::unpaid_guard_holds_across_a_restart_until_paid()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rx42.journal.sqlite"));
    const auto open = [&](RemoteRig& rig) {
        rig.robot.attach_journal(JournalStore::open(path));
        rig.robot.unpaid().attach_journal(NotifyJournal::open(path, rig.robot.journal_store()->run_id()), false);
        rig.robot.unpaid().set_max_unpaid(1);
    };
    QList<PurchaseEvent> confirmed;
    {
        RemoteRig first;
        open(first);
        QObject::connect(&first.robot.events(), &RobotEvents::purchase_confirmed, &first.remote,
                         [&](const PurchaseEvent& p) { confirmed << p; });
        QCOMPARE(first.attempt(), QStringLiteral("B"));
        QCOMPARE(first.attempt(), QStringLiteral("H"));
        QVERIFY(first.messages().contains(QStringLiteral("Покупка отложена - не оплачено покупок: 1 (не больше 1)")));
    }
    QCOMPARE(confirmed.size(), 1);
    QVERIFY(confirmed.first().id > 0);
    QCOMPARE(confirmed.first().pay_by, confirmed.first().confirmed_at.addSecs(15 * 60));

    RemoteRig second;
    open(second);
    QCOMPARE(second.robot.unpaid().unpaid().size(), 1);
    QCOMPARE(second.attempt(), QStringLiteral("H"));
    QVERIFY(second.command(QStringLiteral("/status")).contains(QStringLiteral("Не оплачено №%1: ETH по 95.00, оплатить до ")
                                                                   .arg(confirmed.first().id)));
    RemoteUpdate button;
    button.chat = kChat;
    button.callback_id = QStringLiteral("cb1");
    button.callback_data = RemoteControl::callback_data_for(confirmed.first().id);
    QCOMPARE(second.remote.handle(button).value_or(QString()),
             QStringLiteral("Оплата отмечена: ETH по 95.00; не оплачено ещё 0"));
    QCOMPARE(second.command(QStringLiteral("/paid")), QStringLiteral("Неоплаченных покупок нет"));

    second.limits.chbx_dry_run.set_checked(true);
    QCOMPARE(second.attempt(), QStringLiteral("D"));
    QVERIFY(second.robot.unpaid().unpaid().isEmpty());
    second.limits.chbx_dry_run.set_checked(false);
    QCOMPARE(second.attempt(), QStringLiteral("B"));
    QCOMPARE(NotifyJournal::open(path, 0)->unpaid(false)->size(), std::size_t(1));
    QCOMPARE(NotifyJournal::open(path, 0)->unpaid(true)->size(), std::size_t(0));
}

// Another program polling with the same token: said once, and polling ends.
void RemoteControlTest::conflict_stops_polling_once()
{
    FakeBotApi api(kToken);
    QVERIFY(api.start());
    api.set_conflict(true);
    TelegramPoller poller;
    poller.set_target(api.base(), kToken);
    QSignalSpy problems(&poller, &TelegramPoller::problem);
    poller.start();
    QVERIFY(wait_until([&] { return !poller.polling(); }));
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.first().first().toString(),
             QStringLiteral("Команды из Telegram больше не принимаются: этот бот уже опрашивает другая программа (HTTP 409)"));
    QCOMPARE(api.update_requests(), 1);
}
