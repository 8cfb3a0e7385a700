#pragma once

// The program's main window as the window tests make it: on the tests' browser runtime
// (browser_test_main.h) or one of the test's own, with the test's dialogs and the start-up hooks
// it names; and what those tests wait for and ask of it. Needs the window layer (rx42_gui).

#include "browser_test_main.h"
#include "wait_until.h"

#include "core/common/dialogs.h"
#include "gui/main_window/main_window_ui.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/main_window/trading_bindings.h"
#include "gui/main_window/main_window.h"
#include "gui/tools/browser_tools.h"
#include "platform/browser/browser_component.h"

#include <QString>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
#include <optional>

namespace rx42::testing {

// The start-up hooks the window gets, as the program binds them.
enum class WindowHooks {
    none,           // a bare window
    browser_tools,  // the browser shell's tools (context menu, tools menu, downloads, preferences)
    trading,        // the robot bound to the window, and the settings file read
};

inline std::unique_ptr<MainWindow> make_main_window(Dialogs& dialogs, WindowHooks hooks = WindowHooks::none,
                                                          BrowserRuntime* runtime = nullptr)
{
    MainWindow::Startup startup;
    if (hooks == WindowHooks::browser_tools)
        startup.bind_browser_tools = &bind_browser_tools;
    else if (hooks == WindowHooks::trading)
        startup.bind_and_read_settings = &bind_trading_and_read_settings;
    return std::make_unique<MainWindow>(runtime ? *runtime : *test_runtime(), dialogs, startup);
}

// Panel `index` of the window's status bar.
inline QString status_panel(MainWindow& form, int index)
{
    return form.ui.status_bar->panel_text(index);
}

// Shows the window and waits until its browser exists and has finished its first page.
inline bool show_with_browser(MainWindow& form)
{
    form.show();
    return wait_until([&]() { return form.browser_component.initialized() && status_panel(form, 0) == QLatin1String("Finished"); });
}

// The value of `code` in the window's page (its main world) as text; empty when no answer came
// within ten seconds.
inline QString run_script(MainWindow& form, const QString& code)
{
    QWebEnginePage* page = form.browser_component.page_of(form.browser_component.browser_id());
    // Shared with the callback, which may still come after a time-out.
    const auto result = std::make_shared<std::optional<QString>>();
    page->runJavaScript(code, 0, [result](const QVariant& value) { *result = value.toString(); });
    wait_until([&]() { return result->has_value(); }, 10000);
    return result->value_or(QString());
}

}  // namespace rx42::testing
