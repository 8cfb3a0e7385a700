// What the notifications cost the price path: one buy-side answer through the routing and the
// check (the spread too small, as in nearly every check of a day) on a robot without channels
// and on one with both channels on, their servers stalled (a loopback fake Bot API and webhook
// receiver that take the requests and never answer), a full queue of purchase messages waiting
// on each and the remote commands' long poll open. The two robots take turns within every
// iteration, so that both see the same machine; `ratio` is the second's time over the first's.

#include "core/automation/trading_automation.h"
#include "core/common/simulated_scheduler.h"
#include "core/notify/notifier.h"
#include "core/notify/remote_control.h"
#include "fake_bot_api.h"
#include "plain_trading_controls.h"
#include "platform/notify/telegram_channel.h"
#include "platform/notify/telegram_poller.h"
#include "platform/notify/webhook_channel.h"
#include "null_page.h"
#include "test_dialogs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>

using namespace rx42;
using namespace rx42::testing;

namespace {

const QDateTime kNow(QDate(2021, 3, 17), QTime(9, 5, 7));
const QString kToken = QStringLiteral("123:bench");

struct Robot {
    Robot() { ui.e_threshold.set_text("5,00"); }
    void buy_side_answer()
    {
        ui.e_cell_price.set_text("96,00");
        robot.wait_buy_price = true;
        robot.take_console_line(QStringLiteral("95,00"));
    }
    SimulatedScheduler clock;
    NullPage page;
    PlainTradingControls ui;
    TestDialogs dialogs;
    TradingAutomation robot{clock, page, ui.controls(), dialogs, {}, {}, [] { return kNow; }};
};

// Both channels on, their servers stalled, each queue full of purchase messages.
struct Notifications {
    explicit Notifications(Robot& r)
        : notifier(r.robot.events(), r.clock)
        , remote(r.robot, r.ui.controls())
    {
        api.start();
        api.set_stalled(true);
        hook.start();
        hook.set_stalled(true);
        MessageChannel::Tuning tuning;
        tuning.request_timeout_ms = 600000;
        telegram = new TelegramChannel(tuning, &notifier);
        telegram->set_target(api.base(), QStringLiteral("1001"), kToken);
        webhook = new WebhookChannel(tuning, &notifier);
        webhook->set_url(hook.base() + QStringLiteral("/hook"));
        notifier.add_channel(telegram);
        notifier.add_channel(webhook);
        NotifySettings settings;
        settings.telegram_chat = QStringLiteral("1001");
        notifier.set_settings(settings);
        remote.set_chat(settings.telegram_chat);
        poller.set_target(api.base(), kToken);
        poller.start();
        PurchaseEvent purchase;
        purchase.currency = QStringLiteral("ETH");
        purchase.price = QStringLiteral("95.00");
        for (int i = 0; i < tuning.capacity + 1; ++i)
            emit r.robot.events().purchase_confirmed(purchase);
        QCoreApplication::processEvents();
    }
    FakeBotApi api{kToken};
    WebhookReceiver hook;
    Notifier notifier;
    RemoteControl remote;
    TelegramPoller poller;
    TelegramChannel* telegram = nullptr;
    WebhookChannel* webhook = nullptr;
};

void BM_price_check_with_stalled_channels(benchmark::State& state)
{
    Robot off;
    Robot on;
    Notifications notifications(on);
    using Clock = std::chrono::steady_clock;
    Clock::duration off_time{};
    Clock::duration on_time{};
    bool on_first = false;
    for (auto _ : state) {
        // Each takes the first turn every other iteration: neither gains from the other's caches.
        Robot& first = on_first ? on : off;
        Robot& second = on_first ? off : on;
        const Clock::time_point t0 = Clock::now();
        first.buy_side_answer();
        QCoreApplication::processEvents();
        const Clock::time_point t1 = Clock::now();
        second.buy_side_answer();
        QCoreApplication::processEvents();
        const Clock::time_point t2 = Clock::now();
        (on_first ? on_time : off_time) += t1 - t0;
        (on_first ? off_time : on_time) += t2 - t1;
        on_first = !on_first;
    }
    const double iterations = double(state.iterations());
    const double off_ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(off_time).count()) / iterations;
    const double on_ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(on_time).count()) / iterations;
    state.counters["off_ns"] = off_ns;
    state.counters["on_ns"] = on_ns;
    state.counters["ratio"] = on_ns / off_ns;
    state.counters["queued"] = notifications.notifier.pending();
}
BENCHMARK(BM_price_check_with_stalled_channels)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    QCoreApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
