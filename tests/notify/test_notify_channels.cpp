#include "test_notify.h"

#include "core/common/simulated_scheduler.h"
#include "core/events/unpaid_purchases.h"
#include "core/journal/journal_store.h"
#include "core/journal/notify_journal.h"
#include "core/notify/notifier.h"
#include "fake_bot_api.h"
#include "fixture_server.h"
#include "loopback_proxy.h"
#include "platform/notify/telegram_channel.h"
#include "platform/notify/webhook_channel.h"
#include "wait_until.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace rx42;
using namespace rx42::testing;

namespace {

const QString kToken = QStringLiteral("424242:SECRET-token_value");
const QString kChat = QStringLiteral("1001");

// Every outcome and protocol line of a channel.
struct Outcomes {
    explicit Outcomes(MessageChannel& channel)
    {
        QObject::connect(&channel, &MessageChannel::outcome, &channel,
                         [this](const NotifyMessage& m, const QString&, const QString& outcome, const QString& detail) {
                             rows << notify_event_name(m.event) + u' ' + outcome;
                             details << detail;
                         });
        QObject::connect(&channel, &MessageChannel::problem, &channel, [this](const QString& line) { lines << line; });
    }
    QStringList rows;
    QStringList details;
    QStringList lines;
};

NotifyMessage message(NotifyEvent event, const QString& body = QStringLiteral("текст"))
{
    return make_notify_message(event, body, NotifyOrigin{QStringLiteral("стол"), QStringLiteral("7"), false},
                               QDateTime::currentDateTime());
}

MessageChannel::Tuning quick(int pace_ms = 0)
{
    MessageChannel::Tuning tuning;
    tuning.pace_ms = pace_ms;
    tuning.first_retry_ms = 50;
    tuning.attempts = 3;
    tuning.request_timeout_ms = 700;
    return tuning;
}

}  // namespace

// Three messages go out in their order, a second apart at the least (one chat's limit); a 429's
// retry_after holds the next try back for as long as it says, and costs no attempt. A silent
// message goes without sound, and an unpaid purchase carries its "Оплачено" button.
void NotifyChannelsTest::telegram_in_order_paced_and_rate_limited()
{
    FakeBotApi api(kToken);
    QVERIFY(api.start());
    api.script_send(FakeBotApi::too_many_requests(2));
    MessageChannel::Tuning tuning = TelegramChannel::default_tuning();
    tuning.attempts = 1;  // a 429 is no failed attempt
    TelegramChannel channel(tuning);
    channel.set_target(api.base() + u'/', kChat, kToken);
    Outcomes outcomes(channel);

    NotifyMessage purchase = message(NotifyEvent::purchase_confirmed, QStringLiteral("первое"));
    purchase.purchase_id = 12;
    NotifyMessage quiet = message(NotifyEvent::program_started, QStringLiteral("второе"));
    quiet.silent = true;
    channel.enqueue(purchase);
    channel.enqueue(quiet);
    channel.enqueue(message(NotifyEvent::limit_reached, QStringLiteral("третье")));
    QVERIFY(wait_until([&] { return outcomes.rows.size() == 3; }, 15000));

    QCOMPARE(outcomes.rows, (QStringList{"purchase_confirmed sent", "program_started sent", "limit_reached sent"}));
    QCOMPARE(api.send_requests(), 4);
    const QList<HttpRequest>& sends = api.requests();
    QVERIFY2(sends[1].at_ms - sends[0].at_ms >= 1950, qPrintable(QString::number(sends[1].at_ms - sends[0].at_ms)));
    QVERIFY(api.message_times()[1] - api.message_times()[0] >= 950);
    QVERIFY(api.message_times()[2] - api.message_times()[1] >= 950);
    QCOMPARE(api.texts()[0].section(u'\n', 1), QStringLiteral("первое"));
    QCOMPARE(api.messages()[0].value("chat_id").toString(), kChat);
    QCOMPARE(api.messages()[0].value("disable_notification").toBool(), false);
    QCOMPARE(api.messages()[1].value("disable_notification").toBool(), true);
    QCOMPARE(api.messages()[0]["reply_markup"]["inline_keyboard"][0][0]["callback_data"].toString(), QStringLiteral("paid:12"));
    QVERIFY(!api.messages()[1].contains("reply_markup"));
    QCOMPARE(outcomes.lines, QStringList{QStringLiteral("Уведомления telegram: сервер просит подождать 2 с")});
}

void NotifyChannelsTest::failures_data()
{
    QTest::addColumn<QString>("server");   // what the server does
    QTest::addColumn<QString>("outcome");  // of the first message
    QTest::addColumn<int>("requests");     // sendMessage requests for both
    QTest::addColumn<QString>("line");     // the protocol line's beginning, once

    QTest::newRow("5xx, then ok") << "502" << "sent" << 3 << "Уведомления telegram не доходят (HTTP 502), повторяем";
    QTest::newRow("4xx: not retried") << "400" << "failed" << 2 << "Уведомление telegram не отправлено: HTTP 400: Bad Request: chat not found";
    QTest::newRow("stalled: timeouts") << "stall" << "failed" << 6 << "Уведомления telegram не доходят (нет ответа вовремя), повторяем";
    QTest::newRow("network down") << "refused" << "failed" << 0 << "Уведомления telegram не доходят (";
    QTest::newRow("untrusted certificate") << "self-signed" << "failed" << 0
                                           << "Уведомление telegram не отправлено: сертификат сервера не принят";
}

// What each failure costs: a 5xx is tried again, another 4xx is not, a stalled server times out
// and a dead network fails after its attempts; a certificate that is not trusted fails at once. The failure is said once in the protocol for the
// two messages, and the token is in no text.
void NotifyChannelsTest::failures()
{
    QFETCH(QString, server);
    QFETCH(QString, outcome);
    QFETCH(int, requests);
    QFETCH(QString, line);

    FakeBotApi api(kToken);
    QVERIFY(api.start());
    QString base = api.base();
    if (server == QLatin1String("502"))
        api.script_send(FakeBotApi::server_error(502));
    if (server == QLatin1String("400")) {
        for (int i = 0; i < 2; ++i)
            api.script_send(HttpAnswer{400, "{\"ok\":false,\"error_code\":400,\"description\":\"Bad Request: chat not found\"}", {}, false});
    }
    if (server == QLatin1String("stall"))
        api.set_stalled(true);
    if (server == QLatin1String("refused"))
        base = QStringLiteral("http://127.0.0.1:%1").arg(FixtureServer::refused_port());
    FixtureServer secure;
    if (server == QLatin1String("self-signed")) {
        QCOMPARE(secure.start_self_signed(), FixtureServer::SecureStart::started);
        base = secure.url(QString()).toString();
    }

    TelegramChannel channel(quick());
    channel.set_target(base, kChat, kToken);
    Outcomes outcomes(channel);
    channel.enqueue(message(NotifyEvent::purchase_confirmed));
    channel.enqueue(message(NotifyEvent::limit_reached));
    QVERIFY(wait_until([&] { return outcomes.rows.size() == 2; }, 20000));

    QCOMPARE(outcomes.rows.first(), QStringLiteral("purchase_confirmed ") + outcome);
    QCOMPARE(api.send_requests(), requests);
    QVERIFY2(!outcomes.lines.isEmpty() && outcomes.lines.first().startsWith(line), qPrintable(outcomes.lines.join(u'\n')));
    QCOMPARE(outcomes.lines.filter(outcomes.lines.first()).size(), 1);
    for (const QString& text : outcomes.lines + outcomes.details)
        QVERIFY2(!text.contains(QStringLiteral("SECRET")) && !text.contains(QStringLiteral("424242")), qPrintable(text));
}

// A stalled webhook with room for three: the oldest of the lowest priority goes first (a new
// message only when it is lower still); purchases are kept past the bound. Given up at the end, each is "not
// delivered" (the one on its way too).
void NotifyChannelsTest::full_queue_drops_low_priority_never_a_purchase()
{
    WebhookReceiver receiver;
    QVERIFY(receiver.start());
    receiver.set_stalled(true);
    MessageChannel::Tuning tuning = quick();
    tuning.capacity = 3;
    tuning.request_timeout_ms = 60000;
    WebhookChannel channel(tuning);
    channel.set_url(receiver.url().toString());
    Outcomes outcomes(channel);

    channel.enqueue(message(NotifyEvent::program_started));  // on its way, stalled
    QVERIFY(wait_until([&] { return receiver.requests().size() == 1; }));
    channel.enqueue(message(NotifyEvent::daily_summary));
    channel.enqueue(message(NotifyEvent::page_crashed));
    channel.enqueue(message(NotifyEvent::purchase_confirmed));
    channel.enqueue(message(NotifyEvent::page_recovered));      // full: the summary goes
    channel.enqueue(message(NotifyEvent::daily_summary));       // the recovery goes
    channel.enqueue(message(NotifyEvent::payment_reminder));    // the summary goes
    channel.enqueue(message(NotifyEvent::purchase_paid));       // the crash goes
    channel.enqueue(message(NotifyEvent::purchase_confirmed));  // only purchases left: kept
    QCOMPARE(outcomes.rows, (QStringList{"daily_summary dropped", "page_recovered dropped", "daily_summary dropped",
                                         "page_crashed dropped"}));
    QCOMPARE(outcomes.lines.size(), 4);
    QCOMPARE(outcomes.lines.first(), QStringLiteral("Уведомление отброшено (очередь webhook полна): daily_summary"));
    QCOMPARE(channel.pending(), 5);

    outcomes.rows.clear();
    channel.abandon(QStringLiteral("выход"));
    QCOMPARE(outcomes.rows, (QStringList{"program_started not_delivered", "purchase_confirmed not_delivered",
                                         "payment_reminder not_delivered", "purchase_paid not_delivered",
                                         "purchase_confirmed not_delivered"}));
    QCOMPARE(channel.pending(), 0);
}

void NotifyChannelsTest::webhook_body_and_proxy_route_data()
{
    QTest::addColumn<int>("proxy");  // -1: direct to the receiver
    QTest::newRow("direct") << -1;
    QTest::newRow("http proxy") << int(LoopbackProxy::http);
    QTest::newRow("socks5 proxy") << int(LoopbackProxy::socks5);
}

// The webhook's documented body, straight to a receiver; through a proxy the request reaches the
// proxy (which answers it) for a host that is not loopback.
void NotifyChannelsTest::webhook_body_and_proxy_route()
{
    QFETCH(int, proxy);
    WebhookReceiver receiver;
    QVERIFY(receiver.start());
    LoopbackProxy loopback(LoopbackProxy::Kind(qMax(0, proxy)));
    QVERIFY(loopback.start());

    WebhookChannel channel(quick());
    Outcomes outcomes(channel);
    if (proxy < 0) {
        channel.set_url(receiver.url().toString());
    } else {
        channel.set_url(QStringLiteral("http://notify.rx42-test.example/hook"));
        ConnectionSettings browser;
        browser.proxy_type = ConnectionSettings::proxy_fixed_servers;
        browser.proxy_scheme = proxy == LoopbackProxy::http ? ConnectionSettings::scheme_http : ConnectionSettings::scheme_socks5;
        browser.proxy_server = QStringLiteral("127.0.0.1");
        browser.proxy_port = loopback.serverPort();
        channel.set_proxy_provider([browser](const QUrl& url, QString& why) { return notify_proxy(browser, true, url, why); });
    }

    const QDateTime confirmed(QDate(2026, 12, 13), QTime(14, 20), Qt::OffsetFromUTC, 3 * 3600);
    PurchaseEvent purchase;
    purchase.id = 5;
    purchase.currency = QStringLiteral("ETH");
    purchase.price = QStringLiteral("95.00");
    purchase.spread = QStringLiteral("1.00");
    purchase.confirmed_at = confirmed;
    purchase.pay_by = confirmed.addSecs(15 * 60);
    channel.enqueue(make_purchase_message(NotifyEvent::purchase_confirmed, purchase,
                                          NotifyOrigin{QStringLiteral("стол"), QStringLiteral("7"), true}, confirmed));
    QVERIFY(wait_until([&] { return !outcomes.rows.isEmpty(); }));
    QCOMPARE(outcomes.rows, QStringList{"purchase_confirmed sent"});

    if (proxy >= 0) {
        QCOMPARE(receiver.requests().size(), 0);
        QCOMPARE(loopback.requests_for(QStringLiteral("/hook")), 1);
        if (proxy == LoopbackProxy::socks5)
            QCOMPARE(loopback.requests().first().target, QStringLiteral("notify.rx42-test.example:80"));
        return;
    }
    QCOMPARE(receiver.bodies().size(), 1);
    const QJsonObject body = receiver.bodies().first();
    QCOMPARE(body.value("event").toString(), QStringLiteral("purchase_confirmed"));
    QCOMPARE(body.value("time").toString(), QStringLiteral("2026-12-13T14:20:00+03:00"));
    QCOMPARE(body.value("pay_by").toString(), QStringLiteral("2026-12-13T14:35:00+03:00"));
    QCOMPARE(body.value("currency").toString(), QStringLiteral("ETH"));
    QCOMPARE(body.value("price").toString(), QStringLiteral("95.00"));
    QCOMPARE(body.value("spread").toString(), QStringLiteral("1.00"));
    QVERIFY(body.value("amount").isNull());
    QCOMPARE(body.value("run").toString(), QStringLiteral("7"));
    QCOMPARE(body.value("practice").toBool(), true);
    QVERIFY(body.value("text").toString().startsWith(QStringLiteral("rx42 · стол · запуск 7 · практика\nКуплено: ETH по 95.00, спред 1.00. Оплатить до ")));
    QVERIFY(receiver.requests().first().head.contains("Content-Type: application/json"));
}

// The notifier: a confirmed purchase goes out with its pay-by time, its reminder five minutes
// before that while it is unpaid (none once it is paid), each by the modes set (off: not at all,
// silent: without sound), and the daily summary at its hour; every outcome is a journal row.
void NotifyChannelsTest::notifier_reminds_and_records_outcomes()
{
    FakeBotApi api(kToken);
    QVERIFY(api.start());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rx42.journal.sqlite"));
    const std::unique_ptr<JournalStore> store = JournalStore::open(path);
    SimulatedScheduler clock;
    QDateTime now(QDate(2026, 12, 13), QTime(14, 20));
    const auto local = [&] { return now.addMSecs(clock.now_ms()); };
    RobotEvents events;
    UnpaidPurchases unpaid(events, local);
    unpaid.attach_journal(NotifyJournal::open(path, store->run_id()), false);
    unpaid.set_max_unpaid(1);
    Notifier notifier(events, clock, local);
    notifier.set_journal(unpaid.journal());
    notifier.set_origin(QStringLiteral("3"), false);
    NotifySettings settings;
    settings.machine = QStringLiteral("стол");
    settings.set_mode(NotifyChannelKind::telegram, QStringLiteral("limit_reached"), NotifyMode::off);
    settings.set_mode(NotifyChannelKind::telegram, QStringLiteral("payment_reminder"), NotifyMode::silent);
    notifier.set_settings(settings);
    TelegramChannel channel(quick(10));
    channel.set_target(api.base(), kChat, kToken);
    notifier.add_channel(&channel);

    PurchaseEvent bought;
    bought.currency = QStringLiteral("ETH");
    bought.price = QStringLiteral("95.00");
    bought.confirmed_at = local();
    emit events.purchase_confirmed(unpaid.confirmed(bought));
    emit events.limit_reached(QStringLiteral("Достигнут предел"));
    clock.advance(9 * 60 * 1000);
    QVERIFY(wait_until([&] { return api.messages().size() == 1; }));
    QCOMPARE(api.texts()[0], QStringLiteral("rx42 · стол · запуск 3\nКуплено: ETH по 95.00. Оплатить до 14:35"));
    clock.advance(60 * 1000 + 1);
    QVERIFY(wait_until([&] { return api.messages().size() == 2; }));
    QCOMPARE(api.texts()[1].section(u'\n', 1), QStringLiteral("Не оплачено! ETH по 95.00. Оплатить до 14:35"));
    QCOMPARE(api.messages()[1].value("disable_notification").toBool(), true);

    // A second purchase, paid before its reminder: no reminder.
    bought.confirmed_at = local();
    unpaid.set_max_unpaid(0);
    emit events.purchase_confirmed(unpaid.confirmed(bought));
    QVERIFY(unpaid.mark_paid(unpaid.unpaid().last().id, QStringLiteral("окно")));
    clock.advance(20 * 60 * 1000);
    QVERIFY(wait_until([&] { return api.messages().size() == 4; }));  // the second's message and its paid mark
    QVERIFY(api.texts()[3].contains(QStringLiteral("Оплата отмечена: ETH по 95.00")));
    // That no reminder follows is checked below: the daily summary goes through the same channel
    // after anything due before it.

    const std::unique_ptr<NotifyJournal> reader = NotifyJournal::open(path, 0);
    const auto left = reader->unpaid(false);
    QVERIFY(left && left->size() == 1);
    QCOMPARE(left->front().pay_by.toMSecsSinceEpoch(), now.addSecs(15 * 60).toMSecsSinceEpoch());
    // The daily summary at its hour: the day's checks and best spread from the journal, the unpaid.
    PriceCheckRow check;
    check.currency = QStringLiteral("ETH");
    check.spread = QStringLiteral("1.25");
    QVERIFY(store->add_price_check(local().toMSecsSinceEpoch(), check));
    settings.summary_hour = 21;
    notifier.set_settings(settings);
    clock.advance(local().msecsTo(QDateTime(now.date(), QTime(21, 0))));
    QVERIFY(wait_until([&] { return api.messages().size() == 5; }));
    QCOMPARE(api.texts()[4].section(u'\n', 1),
             QStringLiteral("Итоги дня 13.12.2026: проверок 1, покупок 0, лучший спред 1.25, не оплачено 1"));
    QVERIFY(wait_until([&] { return channel.pending() == 0; }));  // its answer has come back
    QCOMPARE(api.messages().size(), 5);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    {
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery rows(db);
        QVERIFY(rows.exec(QStringLiteral("SELECT event || ' ' || outcome FROM notifications ORDER BY id")));
        QStringList seen;
        while (rows.next())
            seen << rows.value(0).toString();
        QCOMPARE(seen, (QStringList{"purchase_confirmed sent", "payment_reminder sent", "purchase_confirmed sent",
                                    "purchase_paid sent", "daily_summary sent"}));
        db.close();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}
