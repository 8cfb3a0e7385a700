#include "gui/main_window/trading_bindings.h"

#include "core/common/handler_guard.h"
#include "gui/main_window/check_list_box.h"
#include "gui/main_window/page_watch_bindings.h"
#include "gui/main_window/settings_watch.h"
#include "gui/main_window/threshold_box_guard.h"
#include "gui/main_window/velko_browser_frm.h"
#include "gui/main_window/widget_controls.h"
#include "core/settings/file_locations.h"
#include "core/settings/limits_section.h"
#include "core/settings/settings_file.h"
#include "gui/trader/trader_tools.h"
#include "gui/notify/notify_bindings.h"
#include "gui/replay/replay_tab_binding.h"
#include "gui/history/history_tab_binding.h"
#include "platform/shell/handler_connection.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

namespace rx42 {

namespace {

// A click runs the handler through the application error handler, like every event.
template <typename Handler>
void on_click(QAbstractButton* button, QObject* context, Handler handler)
{
    QObject::connect(button, &QAbstractButton::clicked, context, [handler]() { run_handler(handler); });
}

}  // namespace

void bind_trading_and_read_settings(TVelkoBrowserFrm& form)
{
    MainWindowUi& ui = form.ui;
    TradingControls controls = bind_trading_controls(ui);
    form.automation = std::make_unique<TradingAutomation>(
        form.scheduler(), form.page(), controls, form.dialogs(),
        // btn_start presses the go button from code, exactly as a click would.
        [&form]() { form.GoBtnClick(); },
        // The system's exclamation sound; a machine without sound stays silent.
        []() { QApplication::beep(); });
    TradingAutomation* robot = form.automation.get();
    // The trade journal in the data folder (beside the settings file in a portable copy), before
    // anything writes a protocol line.
    QString set_aside;
    std::unique_ptr<JournalStore> journal = JournalStore::open(file_locations().journal_path(), &set_aside);
    robot->attach_journal(std::move(journal), set_aside);
    // The run before this one, its last lines, marked as such (shown only, not written again).
    robot->show_previous_run_lines(20);

    on_click(ui.btn_start, &form, [robot]() { robot->btn_startClick(); });
    on_click(ui.btn_search, &form, [robot]() { robot->btn_searchClick(); });
    on_click(ui.btn_cell_price, &form, [robot]() { robot->btn_cell_priceClick(); });
    on_click(ui.btn_cell_price2, &form, [robot]() { robot->btn_cell_price2Click(); });
    on_click(ui.btn_buy_price, &form, [robot]() { robot->btn_buy_priceClick(); });
    on_click(ui.btn_buy_price2, &form, [robot]() { robot->btn_buy_price2Click(); });
    on_click(ui.btn_switcher, &form, [robot]() { robot->btn_switcherClick(); });
    on_click(ui.Btn_sw_curr, &form, [robot]() { robot->Btn_sw_currClick(); });
    on_click(ui.btn_click_buy, &form, [robot]() { robot->btn_click_buyClick(); });
    on_click(ui.btn_click_all, &form, [robot]() { robot->btn_click_allClick(); });
    on_click(ui.btn_buy_eth, &form, [robot]() { robot->btn_buy_ethClick(); });
    on_click(ui.SpeedButton1, &form, [robot]() { robot->SpeedButton1Click(); });
    on_click(ui.btn2, &form, [robot]() { robot->btn2Click(); });
    on_click(ui.BitBtn1, &form, [robot]() { robot->BitBtn1Click(); });
    QObject::connect(ui.chklst1, &CheckListBox::clickCheck, &form,
                     [robot](int) { run_handler([robot]() { robot->chklst1ClickCheck(); }); });

    // The robot's answers from the page, one at a time in arrival order, the text as the page
    // gave it (the robot converts it to the single-byte form); page source or text of the
    // context menu's commands.
    connect_handler(&form.Chromium1, &BrowserComponent::script_answer, &form,
                     [robot](BrowserId, const PageAnswer& answer) { robot->Chromium1ScriptAnswer(answer); });
    connect_handler(&form.Chromium1, &BrowserComponent::text_result_available, &form,
                     [robot](const QString& aText) { robot->Chromium1TextResultAvailable(aText); });

    // Settings: one short-lived file object per read and write, the file chosen at start (beside
    // the executable, or in the user's configuration folder).
    const SettingsFile settings(file_locations().settings_path());
    auto to_curr_list = [robot]() { robot->ToCurrList(); };
    on_click(ui.btn1, &form, [settings, &form, controls, robot, to_curr_list]() mutable {
        save_settings(settings, form, controls, robot->timers, to_curr_list, form.dialogs());
        if (auto* watch = form.findChild<SettingsWatch*>(QStringLiteral("SettingsWatch")))
            watch->settings_saved();
    });
    // btn4 presses "Записать" from code; it takes no keyboard focus, so a spin edit being typed
    // in is saved as typed.
    QObject::connect(ui.btn4, &QAbstractButton::clicked, ui.btn1, &QAbstractButton::click);
    // Quit: through the closing protocol, so the browser and its sub-processes end properly;
    // nothing is saved. What it would lose is asked first.
    on_click(ui.btn5, &form, [&form]() { form.close_at_users_request(); });

    bind_trader_tools(form);
    bind_replay_tab(form);
    bind_history_tab(form);
    bind_page_watch(form, controls);

    // The safety limits first and on their own: an error in the other settings must not leave
    // the robot without them.
    run_handler([&settings, &controls]() { read_limits_section(settings, controls); });
    // A threshold below zero, typed into its box, is refused there.
    new ThresholdBoxGuard(*ui.e_porog, form.dialogs());
    // The notifications on their own too, the unpaid-purchase guard among them: the section
    // "notify", the unpaid purchases and the channels (notify_bindings.h).
    bind_notifications(form, controls, settings);
    // No timer runs at an interval its field does not show, whatever the file holds or lacks.
    timers_take_shown_values(controls, robot->timers);
    // Once the file was read, or its reading stopped at a value that does not convert: from then
    // on the limits are written as they change, and the marks and the unsaved settings start from
    // what the window shows.
    const auto watch_settings = qScopeGuard([&form, &controls, &settings]() {
        auto* watch = new SettingsWatch(form, controls, settings);
        form.question_before_closing = [watch]() { return watch->close_question(); };
    });
    read_window_geometry(settings, form);
    // One refused in the file is said in the protocol once the event loop runs, so that every
    // listener of the protocol (a practice run's output among them) has it.
    my_initial(settings, controls, robot->timers, to_curr_list, [&form, robot](const QString& line) {
        QMetaObject::invokeMethod(
            &form, [robot, line]() { run_handler([robot, &line]() { robot->protocol().writelog(line); }); },
            Qt::QueuedConnection);
    });
}

}  // namespace rx42
