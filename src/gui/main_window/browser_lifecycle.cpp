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
    , CEFSentinel1_(scheduler)
    , Timer1_(scheduler, QStringLiteral("Timer1"), 1000, false)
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
        Timer1_.enable();
}

void BrowserLifecycle::retry_creation()
{
    Timer1_.disable();
    if (!browser_.create_browser(panel_) && !browser_.initialized())
        Timer1_.enable();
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
        Timer1_.disable();
        can_close_ = true;
        return true;
    }
    window_.hide();
    browser_.close_browser(true);
    return CanClose;
}

void BrowserLifecycle::browser_closing(BrowserId browser, TCefCloseBrowserAction& aAction)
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
        CEFSentinel1_.Start();
}

void BrowserLifecycle::sentinel_closed()
{
    can_close_ = true;
    post_close(&window_);
}

}  // namespace rx42
