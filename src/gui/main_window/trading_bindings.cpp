#include "gui/main_window/trading_bindings.h"

#include "core/common/handler_guard.h"
#include "gui/widgets/check_list_box.h"
#include "gui/main_window/page_watch_bindings.h"
#include "gui/main_window/settings_watch.h"
#include "gui/main_window/threshold_box_guard.h"
#include "gui/main_window/main_window.h"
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

void bind_trading_and_read_settings(MainWindow& form)
{
    MainWindowUi& ui = form.ui;
    TradingControls controls = bind_trading_controls(ui);
    form.automation = std::make_unique<TradingAutomation>(
        form.scheduler(), form.page(), controls, form.dialogs(),
        // btn_start presses the go button from code, exactly as a click would.
        [&form]() { form.go_to_address(); },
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

    on_click(ui.btn_start, &form, [robot]() { robot->open_site(); });
    on_click(ui.btn_search, &form, [robot]() { robot->start_cycle(); });
    on_click(ui.btn_cell_price, &form, [robot]() { robot->read_sell_order_count(); });
    on_click(ui.btn_cell_price2, &form, [robot]() { robot->read_sell_price(); });
    on_click(ui.btn_buy_price, &form, [robot]() { robot->read_buy_order_count(); });
    on_click(ui.btn_buy_price2, &form, [robot]() { robot->read_buy_price(); });
    on_click(ui.btn_switcher, &form, [robot]() { robot->switch_view(); });
    on_click(ui.Btn_sw_curr, &form, [robot]() { robot->change_currency_handled(); });
    on_click(ui.btn_click_buy, &form, [robot]() { robot->buy_offer(); });
    on_click(ui.btn_click_all, &form, [robot]() { robot->click_all_amount(); });
    on_click(ui.btn_buy_eth, &form, [robot]() { robot->finish_purchase(); });
    on_click(ui.btn_stop_cycle, &form, [robot]() { robot->stop_cycle_at_users_request(); });
    on_click(ui.btn_save_page, &form, [robot]() { robot->save_page_html(); });
    on_click(ui.btn_debug_script, &form, [robot]() { robot->run_debug_script(); });
    QObject::connect(ui.currency_ticks, &CheckListBox::clickCheck, &form,
                     [robot](int) { run_handler([robot]() { robot->currency_ticks_changed(); }); });

    // The robot's answers from the page, one at a time in arrival order, the text as the page
    // gave it (the robot converts it to the single-byte form); page source or text of the
    // context menu's commands.
    connect_handler(&form.browser_component, &BrowserComponent::script_answer, &form,
                     [robot](BrowserId, const PageAnswer& answer) { robot->take_script_answer(answer); });
    connect_handler(&form.browser_component, &BrowserComponent::text_result_available, &form,
                     [robot](const QString& aText) { robot->discard_text_result(aText); });

    // Settings: one short-lived file object per read and write, the file chosen at start (beside
    // the executable, or in the user's configuration folder).
    const SettingsFile settings(file_locations().settings_path());
    auto to_curr_list = [robot]() { robot->rebuild_rotation_list(); };
    on_click(ui.btn_write_settings, &form, [settings, &form, controls, robot, to_curr_list]() mutable {
        save_settings(settings, form, controls, robot->timers, to_curr_list, form.dialogs());
        if (auto* watch = form.findChild<SettingsWatch*>(QStringLiteral("SettingsWatch")))
            watch->settings_saved();
    });
    // btn_save_settings presses "Записать" from code; it takes no keyboard focus, so a spin edit being typed
    // in is saved as typed.
    QObject::connect(ui.btn_save_settings, &QAbstractButton::clicked, ui.btn_write_settings, &QAbstractButton::click);
    // Quit: through the closing protocol, so the browser and its sub-processes end properly;
    // nothing is saved. What it would lose is asked first.
    on_click(ui.btn_quit, &form, [&form]() { form.close_at_users_request(); });

    bind_trader_tools(form);
    bind_replay_tab(form);
    bind_history_tab(form);
    bind_page_watch(form, controls);

    // The safety limits first and on their own: an error in the other settings must not leave
    // the robot without them.
    run_handler([&settings, &controls]() { read_limits_section(settings, controls); });
    // A threshold below zero, typed into its box, is refused there.
    new ThresholdBoxGuard(*ui.e_threshold, form.dialogs());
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
