#pragma once

#include "platform/browser/browser_component.h"
#include "core/automation/trading_automation.h"
#include "core/common/qt_scheduler.h"
#include "gui/main_window/browser_lifecycle.h"
#include "gui/main_window/main_window_ui.h"
#include "core/settings/window_geometry.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace rx42 {

class BrowserPanel;
class BrowserRuntime;
class Dialogs;
class PreferencesWindow;
class TextViewerWindow;

// The main window: the program's only working window. It owns the browser component
// (browser_component), the browser panel (browser_panel), every control, timer and handler. Its creation (finish_creation)
// runs in the constructor; its browser is created when it is first shown; closing goes through
// the closing protocol, which keeps the window until the runtime has let go of the browser and
// of its sub-processes, then emits `closed`. The browser's creation and the closing protocol are
// a BrowserLifecycle that the window's handlers of those steps call.
//
// Every handler runs on the window thread through the application error handler: an error
// raised in one shows its text in a message box and skips the rest of that handler.
//
// The implementation is split by concern: main_window.cpp (creation, the handlers of the
// browser's creation and of the closing protocol, the component's signals connected),
// main_window_navigation.cpp (address box, navigation buttons, page status),
// main_window_display.cpp (geometry, F12, full screen, developer tools, pop-ups).
class MainWindow final : public QMainWindow, public WindowGeometry {
    Q_OBJECT
    // First: the components below are built on them.
    BrowserRuntime& runtime_;
    Dialogs& dialogs_;
    QtScheduler scheduler_;

public:
    // What the program's start-up binds into the window's creation.
    struct Startup {
        // Runs at the end of finish_creation: binds the trading automation to the window (its
        // controls, page(), the component's script answers and text results) and reads the settings
        // file (window geometry, then every other setting). An error it raises is shown by the
        // application error handler; the window is still created and shown.
        std::function<void(MainWindow& form)> bind_and_read_settings;
        // Runs in finish_creation before bind_and_read_settings: binds the browser shell's tools
        // (context menu and its commands, tools menu, downloads, connection preferences).
        std::function<void(MainWindow& form)> bind_browser_tools;
    };

    MainWindow(BrowserRuntime& runtime, Dialogs& dialogs, Startup startup = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // --- Components and state -------------------------------------------------------------

    MainWindowUi ui;
    BrowserComponent browser_component;

    // The trading robot: script channel, price check, trading cycle, currency rotation. Made and
    // bound by the start-up hook (bind_trading_and_read_settings); empty in a bare window.
    std::unique_ptr<TradingAutomation> automation;
    // The robot's watch over its page (page_watch_bindings.h), made with the robot. Its timers run
    // on scheduler(): it goes with the window's members, before the scheduler.
    std::shared_ptr<void> page_watch;
    // The notifications (notify_bindings.h), made with the robot; they go before it.
    std::shared_ptr<void> notify;

    // The hidden windows made at start-up.
    QPointer<TextViewerWindow> text_viewer;
    QPointer<PreferencesWindow> preferences_window;

    // --- What the other parts of the program use ---------------------------------------------

    // The page the trading automation drives (the browser component).
    Page& page() { return browser_component; }
    Scheduler& scheduler() { return scheduler_; }
    Dialogs& dialogs() { return dialogs_; }
    // The browser panel inside ui.browser_panel, which hosts the browser's view; null once
    // the closing protocol has destroyed it.
    BrowserPanel* browser_panel() const;
    // The browser's creation and the closing protocol: `closing`, `can_close`, creation_retry_timer and
    // close_sentinel are its.
    BrowserLifecycle& lifecycle() { return *lifecycle_; }

    // What closing now would lose, as a question (a running cycle, settings not written); empty:
    // nothing. Asked before the window closes at the user's request: the window manager's close
    // and the quit button (close_at_users_request), not the program's own closes (a practice run's
    // end, a restart, a request to end the process).
    std::function<QString()> question_before_closing;
    // The quit button: the window closes through its closing protocol once the question, where
    // there is one, is answered Yes.
    void close_at_users_request();

    // Panel 1 of status_bar, unless the window is closing.
    void show_status_text(const QString& text);

    // The developer tools docked at the right of the work tab, a quarter of the window wide,
    // inspecting the element at `point` (none without one), which is taken as given, negative
    // and large coordinates too.
    void show_devtools(const std::optional<QPoint>& point);
    void hide_devtools();
    // As F12 and the context menu's "Hide DevTools" do: the page takes the keyboard focus back.
    void hide_devtools_and_focus_page();

    // The text of the error page shown in a frame whose load failed, passed once through code
    // page 1251.
    static QString error_page_html(const QString& failedUrl, const QString& errorText, int errorCode);
    // A frame name between single quotes, every single quote inside doubled.
    static QString quoted_name(const QString& name);

    // WindowGeometry: the window's outer position and size.
    int left() const override;
    int top() const override;
    int height() const override;
    int width() const override;
    void set_left(int left) override;
    void set_top(int top) override;
    void set_height(int height) override;
    void set_width(int width) override;

    // --- Handlers -----------------------------------------------------------------------------

    void finish_creation();
    void start_browser();
    void retry_browser_creation();
    void close_query(bool& CanClose);
    void about_to_be_destroyed();
    void place_browser_panel();
    void sentinel_closed();

    void browser_created(BrowserId browser);
    void browser_close_requested(BrowserId browser, CloseBrowserAction& aAction);
    void browser_before_close(BrowserId browser);
    void browser_full_screen_changed(BrowserId browser, bool fullscreen);
    void fit_panel_to_new_browser();
    // The application's key filter: F12 toggles the developer tools. Returns true when the
    // event is handled (goes no further).
    bool filter_application_key(QObject* receiver, QEvent* event);

    void go_back();
    void go_forward();
    void reload_page();
    void stop_loading();
    void go_to_address();
    void browser_loading_state_changed(BrowserId browser, bool isLoading, bool canGoBack, bool canGoForward);
    void browser_loading_progress_changed(BrowserId browser, double progress);
    void browser_load_ended(BrowserId browser, const FrameInfo& frame, int httpStatusCode);
    void browser_load_failed(BrowserId browser, const FrameInfo& frame, int errorCode, const QString& errorText,
                            const QString& failedUrl);
    void browser_title_changed(BrowserId browser, const QString& title);
    void browser_status_message(BrowserId browser, const QString& value);
    void browser_certificate_error(BrowserId browser, int certError, const QString& requestUrl, bool& accept);
    void browser_renderer_ended(BrowserId browser, RendererEnd how, int exitCode);

signals:
    // The window has closed for good: the message loop may end.
    void closed();
    // The robot's page as the page recovery follows it (the component's own browser only, not
    // while the window closes): its renderer ended, showing `url`; a load of its main frame
    // failed (an aborted load is no failure) or finished (also the error page of a failed load,
    // a "data:" address).
    void page_renderer_ended(rx42::RendererEnd how, int exit_code, const QString& url);
    void main_frame_load_failed(int error_code, const QString& error_text, const QString& failed_url);
    void main_frame_loaded(const QString& url);
    // The developer tools were shown (show_devtools), inspecting the element at `inspected`, as
    // given (none without a point).
    void devtools_shown(const std::optional<QPoint>& inspected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // The window caption: "rx42 -  " and the file version.
    static QString caption();
    // The closing protocol is under way (`closing`).
    bool closing() const;
    // The question before closing, answered: true to close.
    bool may_close_at_users_request();

    void bind_handlers();
    void take_frame_off_the_first_size();
    void frame_may_have_changed();

    Startup startup_;
    // Made with the browser panel in the constructor; its timer and sentinel go before the
    // scheduler they run on.
    std::unique_ptr<BrowserLifecycle> lifecycle_;
    QPointer<BrowserPanel> devtools_panel_;
    bool changing_border_ = false;  // a full-screen change re-shows the window: not a new show
    bool shown_ = false;  // shown at least once
    // Geometry: the outer size still to be taken once the frame is known (invalid: none); the
    // outer height place_browser_panel last placed the browser panel for.
    QSize outer_size_pending_;
    int form_resize_height_ = -1;
};

}  // namespace rx42
