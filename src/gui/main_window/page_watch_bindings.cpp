/*
 * Makes one shared PageWatch per window, holding a page recovery and a reading watchdog, and
 * stores it in form.page_watch so both outlive this call. The window's renderer-end and main-frame
 * signals go to the recovery. The protocol's text goes to the watchdog, whose alarm and all-clear
 * lines go on to the log, the status bar and the robot's events.
 */
#include "gui/main_window/page_watch_bindings.h"

#include "core/automation/page_recovery.h"
#include "core/automation/reading_watchdog.h"
#include "gui/main_window/main_window.h"
#include "core/settings/limits_section.h"
#include "platform/shell/handler_connection.h"

#include <memory>

namespace rx42 {

namespace {

// The page recovery and the watchdog, owned by the window (page_watch).
struct PageWatch {
    // The recovery reloads through the browser component. The watchdog reads the automat checkbox
    // and the watchdog spin at each use, and falls back to kDefaultWatchdogMinutes when the spin
    // is null.
    PageWatch(MainWindow& form, const TradingControls& controls)
        : recovery(form.scheduler(), *form.automation, *controls.chbx_auto,
                   [&form](const QString& url) { form.browser_component.load_url(url); })
        , watchdog(
              form.scheduler(), [auto_box = controls.chbx_auto]() { return auto_box->checked(); },
              [spin = controls.se_watchdog]() { return spin ? spin->value() : kDefaultWatchdogMinutes; })
    {
    }

    PageRecovery recovery;
    ReadingWatchdog watchdog;
};

}  // namespace

void bind_page_watch(MainWindow& form, const TradingControls& controls)
{
    TradingAutomation* robot = form.automation.get();
    // Without a robot there is no protocol to watch and no automation to recover, so nothing is
    // made and form.page_watch is left as it was.
    if (!robot)
        return;
    const auto owner = std::make_shared<PageWatch>(form, controls);
    form.page_watch = owner;
    // The handlers below capture this raw pointer, not the shared pointer; it stays valid only
    // while form.page_watch keeps the object.
    PageWatch* watch = owner.get();

    // The window emits these inside the component's delivery of its events (run_handler, in order).
    connect_handler(&form, &MainWindow::page_renderer_ended, &form,
                     [watch](RendererEnd how, int exitCode, const QString& url) {
                         watch->recovery.renderer_ended(how, exitCode, url);
                     });
    connect_handler(&form, &MainWindow::main_frame_load_failed, &form,
                     [watch](int errorCode, const QString& errorText, const QString& failedUrl) {
                         watch->recovery.main_frame_failed(errorCode, errorText, failedUrl);
                     });
    connect_handler(&form, &MainWindow::main_frame_loaded, &form,
                     [watch](const QString& url) { watch->recovery.main_frame_loaded(url); });

    robot->protocol().add_text_watcher([watch](const QString& text) { watch->watchdog.protocol_text(text); });
    // The alarm and the all-clear write the same line to all three places; they differ only in the
    // robot event they emit.
    watch->watchdog.on_alarm = [&form, robot](const QString& line) {
        robot->writelog(line);
        form.show_status_text(line);
        emit robot->events().watchdog_alarm(line);
    };
    watch->watchdog.on_clear = [&form, robot](const QString& line) {
        robot->writelog(line);
        form.show_status_text(line);
        emit robot->events().watchdog_clear(line);
    };
}

}  // namespace rx42
