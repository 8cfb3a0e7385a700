// The browser's creation with its retry, and the closing protocol.

#include "gui/main_window/browser_lifecycle.h"

#include "platform/browser/browser_panel.h"
#include "platform/shell/run_later.h"

#include <QWidget>

namespace rx42 {

BrowserLifecycle::BrowserLifecycle(BrowserComponent& browser, BrowserPanel* panel, QWidget& window, Scheduler& scheduler)
    : browser_(browser)
    , window_(window)
    , panel_(panel)
    , close_sentinel_(scheduler)
    , creation_retry_timer_(scheduler, QStringLiteral("Timer1"), 1000, false)
{
}

BrowserPanel* BrowserLifecycle::panel() const
{
    return panel_;
}

// --- Creation ---------------------------------------------------------------------------------

void BrowserLifecycle::create_browser()
{
    if (!browser_.create_browser(panel_))
        creation_retry_timer_.enable();
}

void BrowserLifecycle::retry_creation()
{
    creation_retry_timer_.disable();
    if (!browser_.create_browser(panel_) && !browser_.initialized())
        creation_retry_timer_.enable();
}

// --- Closing protocol ---------------------------------------------------------------------------

bool BrowserLifecycle::close_query()
{
    const bool CanClose = can_close_;
    if (closing_)
        return CanClose;
    closing_ = true;
    if (browser_.browser_id() == 0) {
        // No browser yet (still waiting for the runtime): nothing to wait for, close at once.
        creation_retry_timer_.disable();
        can_close_ = true;
        return true;
    }
    window_.hide();
    browser_.close_browser(true);
    return CanClose;
}

void BrowserLifecycle::browser_closing(BrowserId browser, CloseBrowserAction& aAction)
{
    if (browser != 0 && browser == browser_.browser_id()) {
        // Destroyed on the window thread once this answer has gone back.
        run_later(&window_, [this]() { destroy_panel(); });
        aAction = cbaDelay;
    }
}

void BrowserLifecycle::destroy_panel()
{
    // The browser's window goes with its panel.
    delete panel_;
}

void BrowserLifecycle::browser_gone()
{
    if (browser_.browser_id() == 0)
        close_sentinel_.Start();
}

void BrowserLifecycle::sentinel_closed()
{
    can_close_ = true;
    post_close(&window_);
}

}  // namespace rx42
