#pragma once

// One robot on one browser in a shown window, wired as the main window wires them, for the tests
// of the robot on the real browser (test_robot_browser, test_offer_views_browser).

#include "core/automation/page_scripts.h"
#include "core/automation/trading_automation.h"
#include "core/common/qt_scheduler.h"
#include "platform/browser/browser_component.h"
#include "plain_trading_controls.h"
#include "practice_browser.h"
#include "test_dialogs.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>

namespace rx42::testing {

inline const QString kPracticePage = QStringLiteral("qrc:/practice/p2p.html");
// Protocol lines carry this stamp: the robot runs on a fixed local clock.
inline const QDateTime kNow(QDate(2021, 3, 17), QTime(9, 5, 7));
inline const QString kStamp = QStringLiteral(" 09:05:07 2021.03.17");

// Errors the handlers raised; each test clears it.
inline QStringList handler_errors;

// One robot on one browser in a shown window, wired as the main window wires them: the browser's
// answers go to take_script_answer, its main-frame loads to page_load_started and page_loaded;
// the go button loads `address`. Every console line of the page is written down as well.
struct Rig : PracticeBrowser {
    QtScheduler scheduler;
    PlainTradingControls ui;
    TestDialogs dialogs;
    QString address;
    TradingAutomation robot{scheduler, component, ui.controls(), dialogs,
                            [this]() { component.load_url(address); }, {}, []() { return kNow; }};

    QStringList console;   // every console line of the page, in arrival order
    QStringList protocol;  // protocol messages, the stamp cut off
    QStringList sent;      // scripts handed to the page

    Rig()
    {
        QObject::connect(&component, &BrowserComponent::console_message,
                         [this](BrowserId, int, const QString& message, const QString&, int) { console << message; });
        QObject::connect(&component, &BrowserComponent::script_answer,
                         [this](BrowserId, const PageAnswer& answer) { robot.take_script_answer(answer); });
        robot.protocol().set_line_listener([this](const QString& line) {
            QVERIFY2(line.endsWith(kStamp), qPrintable(line));
            protocol << line.chopped(kStamp.size());
        });
        robot.on_script_sent = [this](const QString& code) { sent << code; };
        // After PracticeBrowser's own count of the loads, connected first.
        QObject::connect(&component, &BrowserComponent::load_ended, [this](BrowserId, const FrameInfo& frame, int) {
            if (frame.is_main)
                robot.page_loaded(frame.url);
        });
        QObject::connect(&component, &BrowserComponent::loading_state_changed,
                         [this](BrowserId, bool loading, bool, bool) {
                             if (loading)
                                 robot.page_load_started(component.document_url());
                         });
    }

    // Creates the browser and opens the practice page with `query` through the go button.
    bool open(const QString& query)
    {
        address = kPracticePage + query;
        if (!create())
            return false;
        component.load_url(address);
        return loaded();
    }

    QVariantList purchases() { return evaluate(QStringLiteral("practiceState().purchases")).toList(); }

    // Short delays for the trading cycle. The view switch fires well before the next read
    // starts, and a buy-side answer has `switcher_ms` to come back before the switch would run.
    void short_delays(int reads_ms = 1200, int switcher_ms = 600, int purchase_ms = 300)
    {
        TradingTimers& t = robot.timers;
        t.Timer_start.set_interval(300);
        t.timer_cell_price.set_interval(reads_ms);
        t.Timer_buy_price.set_interval(reads_ms);
        t.Timer_switcher.set_interval(switcher_ms);
        t.Timer_buy.set_interval(purchase_ms);
        t.Timer_click_all.set_interval(purchase_ms);
        t.Timer_buy_eth.set_interval(purchase_ms);
    }

    void tick_currencies(const QList<int>& entries)
    {
        for (int entry : entries)
            ui.currency_ticks.set_checked(entry, true);
        robot.rebuild_rotation_list();
    }

    int count_sent(const QString& code) const { return int(sent.count(code)); }

    // Runs debugging scripts as the user does, one after the other.
    void type_and_run(const QStringList& scripts)
    {
        for (const QString& script : scripts) {
            ui.e_script.set_text(script);
            robot.run_debug_script();
        }
    }
};

}  // namespace rx42::testing
