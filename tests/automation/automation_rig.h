#pragma once

#include "core/automation/trading_automation.h"
#include "core/common/handler_guard.h"
#include "core/common/simulated_scheduler.h"
#include "plain_limit_controls.h"
#include "plain_trading_controls.h"
#include "scripted_page.h"
#include "test_dialogs.h"

#include <QDateTime>
#include <QStringList>

#include <initializer_list>

namespace rx42::testing {

// The robot on simulated time, plain controls, the scripted page and test dialogs. The protocol
// is switched on and the local clock stands still, so every protocol line ends in the same stamp.
// The safety limit controls are there, at their defaults (no limit, no dry run).
struct AutomationRig {
    SimulatedScheduler clock;
    ScriptedPage page{clock};
    PlainTradingControls ui;
    // The limit controls at their defaults: no limit, no dry run.
    PlainLimitControls limits;
    TradingControls controls = limits.attach(ui.controls());
    TestDialogs dialogs;
    QStringList errors;
    int go_presses = 0;
    int beeps = 0;
    QDateTime now{QDate(2021, 3, 17), QTime(9, 5, 7)};
    TradingAutomation robot{clock, page, controls, dialogs, [this] { ++go_presses; }, [this] { ++beeps; },
                            [this] { return now; }};

    static constexpr qsizetype kStampLength = 20;  // " hh:mm:ss YYYY.MM.DD"
    // The exchange's default address: its buy-offers page.
    static inline const QString kExchangeAddress = QStringLiteral("https://p2p.example/ru/trade/buy/ETH");

    AutomationRig()
    {
        page.on_answer = [this](const PageAnswer& answer) { robot.take_script_answer(answer); };
        page.set_currencies({"ETH", "BNB", "BUSD", "BTC", "USDT"});
        page.set_currency("ETH");
        ui.chbx_prot.set_checked(true);
        set_error_presenter([this](const QString& text) { errors.append(text); });
        // The exchange's default address is loaded: the page opens on its buy view, and the robot
        // learns it from the page's marks at once (the page answers without delay here, so that
        // the clock stays at 0).
        const qint64 latency = page.latency();
        page.set_latency(0);
        robot.page_loaded(kExchangeAddress);
        clock.run_due();
        page.set_latency(latency);
        page.clear_log();
    }
    ~AutomationRig() { set_error_presenter({}); }

    // The messages of the protocol lines written so far, without their time stamps.
    QStringList messages() const
    {
        QStringList out;
        for (const QString& line : ui.mmo_log.lines())
            out.append(line.chopped(kStampLength));
        return out;
    }

    QVector<WindowTimer*> all_timers()
    {
        TradingTimers& t = robot.timers;
        return {&t.Timer_start, &t.timer_cell_price, &t.Timer_ff1, &t.Timer_buy_price, &t.Timer_ff2,
                &t.Timer_switcher, &t.Timer_buy, &t.Timer_click_all, &t.Timer_buy_eth, &t.Timer_curr_switcher};
    }
    WindowTimer* timer(const QString& name)
    {
        for (WindowTimer* t : all_timers()) {
            if (t->name() == name)
                return t;
        }
        return nullptr;
    }
    // Names of the enabled timers, in the order of TradingTimers.
    QStringList running()
    {
        QStringList out;
        for (WindowTimer* t : all_timers()) {
            if (t->enabled())
                out.append(t->name());
        }
        return out;
    }

    // The robot's switch click puts the page on its other view (the sell view from the view it
    // opens with, as the cycle does before a sell-side read); the page's log is cleared
    // afterwards.
    void to_other_view()
    {
        robot.switch_view();
        clock.advance(page.latency());
        page.clear_log();
    }
    void to_sell_view()
    {
        if (page.view() != ScriptedPage::View::Sell)
            to_other_view();
    }
    void to_buy_view()
    {
        if (page.view() != ScriptedPage::View::Buy)
            to_other_view();
    }

    // Ticks currencies as the user does and rebuilds the rotation list.
    void tick(const QStringList& codes, bool checked = true)
    {
        for (int i = 0; i < ui.currency_ticks.count(); ++i) {
            if (codes.contains(ui.currency_ticks.item(i)))
                ui.currency_ticks.set_checked(i, checked);
        }
        robot.currency_ticks_changed();
    }

    // "автомат" and "автопокупка" ticked and the threshold typed: a check that passes goes on to
    // the purchase clicks.
    void arm_to_buy(const QString& threshold = QStringLiteral("0,50"))
    {
        ui.chbx_auto.set_checked(true);
        ui.chbx_autobuy.set_checked(true);
        ui.e_threshold.set_text(threshold);
    }

    // Armed to buy, with `currency` chosen by a currency change (the sell-side read it starts is
    // stopped) and the page's log cleared: ready to decide on buy-side answers.
    void ready_to_decide(const QString& currency = QStringLiteral("ETH"))
    {
        arm_to_buy();
        tick({currency});
        robot.change_currency_handled();
        robot.timers.timer_cell_price.disable();
        clock.advance(page.latency());
        page.clear_log();
    }

    // The first offer of a currency: prices and order counts of both views.
    void offer(const QString& currency, const QString& sell_price, const QString& buy_price,
               const QString& sell_count = "12", const QString& buy_count = "15")
    {
        page.set_price(currency, ScriptedPage::View::Sell, sell_price);
        page.set_price(currency, ScriptedPage::View::Buy, buy_price);
        page.set_order_count(currency, ScriptedPage::View::Sell, sell_count);
        page.set_order_count(currency, ScriptedPage::View::Buy, buy_count);
    }
};

}  // namespace rx42::testing
