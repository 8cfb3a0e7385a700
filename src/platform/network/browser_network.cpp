// The browser component's network: its downloads (DownloadWatch), the connection preferences
// (ConnectionPreferences: proxy, custom header) and the answers to a proxy's requests for
// credentials.

#include "platform/browser/browser_component_p.h"

#include "platform/downloads/download_watch.h"
#include "platform/network/connection_preferences.h"
#include "platform/runtime/browser_runtime.h"
#include "core/common/handler_guard.h"

namespace rx42 {

// --- Downloads ----------------------------------------------------------------------------------

std::unique_ptr<DownloadWatch> BrowserComponent::make_download_watch()
{
    // The download's page is matched by a linear search over browsers_; a null page, or a page no
    // browser holds, gives id 0.
    auto watch = std::make_unique<DownloadWatch>([this](const QWebEnginePage* page) {
        for (const auto& [id, browser] : browsers_) {
            if (browser->page && browser->page == page)
                return id;
        }
        return BrowserId(0);
    });
    // Asked at once, while the runtime waits for the answer.
    connect(watch.get(), &DownloadWatch::asked, this,
            [this](BrowserId browser, const DownloadItem& item, const QString& suggested_name,
                   BeforeDownloadCallback& callback) {
                // The capture is by reference, so the callback emitted is the very object the
                // watch passed in, which the receivers answer before the slot returns.
                run_handler([&]() { emit before_download(browser, item, suggested_name, callback); });
            });
    connect(watch.get(), &DownloadWatch::changed, this, raiser(&BrowserComponent::download_updated));
    return watch;
}

// --- Connection preferences ---------------------------------------------------------------------

const ConnectionSettings& BrowserComponent::connection_settings() const
{
    return connection_->settings();
}

void BrowserComponent::set_proxy(const ConnectionSettings& values)
{
    connection_->set_proxy(values);
}

bool BrowserComponent::set_custom_header(const QString& name, const QString& value)
{
    return connection_->set_custom_header(name, value);
}

bool BrowserComponent::proxy_applies_at_run_time(const ConnectionSettings& settings) const
{
    return connection_->applies_at_run_time(settings);
}

bool BrowserComponent::update_preferences()
{
    return connection_->apply(initialized());
}

void BrowserComponent::apply_pending_preferences()
{
    connection_->apply_pending(initialized());
}

void BrowserComponent::proxy_authentication(BrowserId browser, const QUrl& url, QAuthenticator* authenticator,
                                            const QString& host)
{
    // A true answer from answer_credentials is what raises proxy_credentials_refused for the host;
    // a false one returns with nothing raised.
    if (!connection_->answer_credentials(url, authenticator, host))
        return;
    raise(&BrowserComponent::proxy_credentials_refused, browser, host);
}

}  // namespace rx42
