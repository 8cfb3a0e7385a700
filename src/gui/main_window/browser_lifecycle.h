#pragma once

#include "core/common/window_timer.h"
#include "platform/browser/browser_component.h"
#include "platform/runtime/sentinel.h"

#include <QPointer>

class QWidget;

namespace rx42 {

class BrowserPanel;
class Scheduler;

// The life of the main window's browser: its creation in the browser panel, retried every
// second by creation_retry_timer while the runtime is not ready, and the closing protocol, which keeps the
// window until the runtime has let go of the browser (its panel destroyed on the window thread)
// and of its sub-processes (close_sentinel):
//
//   close_query        first request: `closing`, the window hidden, the browser closed, forced
//   browser_closing    our browser closes: destroy_panel queued on the window, the window kept
//   destroy_panel      the panel and the browser's window inside it go
//   browser_gone       no browser left: the sentinel starts
//   sentinel_closed    `can_close`, the window asked to close again; close_query grants it
//
// A close asked before the browser exists has nothing to wait for: it is granted at once and the
// retry stops.
//
// The window owns it and calls it from its handlers of the same steps (start_browser, retry_browser_creation,
// close_query, browser_close_requested, browser_before_close, sentinel_closed); destroy_panel runs as
// a queued call on the window.
// creation_retry_timer and close_sentinel come unbound: their owner binds them, the window to retry_browser_creation and
// sentinel_closed, which call retry_creation and sentinel_closed.
class BrowserLifecycle final {
public:
    // `window` is hidden at the first close request and gets the queued calls and the final
    // close request. The lifecycle owns `panel` from here on (null once destroy_panel ran).
    BrowserLifecycle(BrowserComponent& browser, BrowserPanel* panel, QWidget& window, Scheduler& scheduler);

    // --- Creation ---------------------------------------------------------------------------

    // Creates the browser in the panel; when the runtime refuses, creation_retry_timer retries.
    void create_browser();
    // creation_retry_timer: tries again, and goes on trying while it is refused and there is no browser.
    void retry_creation();

    // --- Closing protocol -------------------------------------------------------------------------

    // A close request: whether the window may close now. Starts closing on the first request;
    // later ones change nothing.
    bool close_query();
    // The component closes `browser`: ours waits for its panel to go (cbaDelay), any other keeps
    // `aAction`.
    void browser_closing(BrowserId browser, CloseBrowserAction& aAction);
    // Destroys the panel; every later use of it is skipped.
    void destroy_panel();
    // A browser has gone: once the component has none left, the sentinel starts.
    void browser_gone();
    // The sentinel's end: the runtime has finished; asks the window to close again.
    void sentinel_closed();

    // --- State ---------------------------------------------------------------------------------

    // The runtime has finished; the next close request is granted.
    bool can_close() const { return can_close_; }
    // The first close request has been taken; closing is under way.
    bool closing() const { return closing_; }
    // The browser panel, null once destroyed.
    BrowserPanel* panel() const;
    WindowTimer& creation_retry_timer() { return creation_retry_timer_; }
    Sentinel& close_sentinel() { return close_sentinel_; }

    // For tests of what the window shows while closing: sets `closing` without starting it.
    void set_closing_for_test(bool closing) { closing_ = closing; }

private:
    BrowserComponent& browser_;
    QWidget& window_;
    QPointer<BrowserPanel> panel_;
    Sentinel close_sentinel_;
    WindowTimer creation_retry_timer_;  // retries the browser's creation, 1000 ms
    bool can_close_ = false;
    bool closing_ = false;
};

}  // namespace rx42
