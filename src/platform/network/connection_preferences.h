#pragma once

#include "platform/network/connection_settings.h"

#include <QSet>
#include <QString>

#include <memory>

class QAuthenticator;
class QUrl;
class QWebEngineUrlRequestInterceptor;

namespace rx42 {

class BrowserRuntime;
class CustomHeader;
class CustomHeaderInterceptor;

// The connection values of a browser component while the program runs: the proxy (applied to
// the runtime when asked, or before the browser's next navigation), the custom header with the
// request interceptor that adds it, and the answers to a proxy's requests for credentials.
class ConnectionPreferences {
public:
    // Starts with the values the runtime started with (BrowserRuntime::connection_settings).
    explicit ConnectionPreferences(BrowserRuntime& runtime);
    ~ConnectionPreferences();
    ConnectionPreferences(const ConnectionPreferences&) = delete;
    ConnectionPreferences& operator=(const ConnectionPreferences&) = delete;

    const ConnectionSettings& settings() const { return settings_; }
    // Takes the proxy values of `values` (type, scheme, server, port, user name, password, PAC
    // address, bypass list); any change marks the preferences as changed. The header of
    // `values` is left alone.
    void set_proxy(const ConnectionSettings& values);
    // False, nothing changed, when either is not valid (connection_settings.h).
    bool set_custom_header(const QString& name, const QString& value);

    // The proxy of `settings` can take effect while the runtime runs.
    bool applies_at_run_time(const ConnectionSettings& settings) const;
    // Applies changed proxy values to the runtime now (when `has_browser`; otherwise they wait
    // for the next navigation) and lets the proxy be asked for credentials again. False when
    // the proxy needs a runtime started with it: nothing is applied then.
    bool apply(bool has_browser);
    // Applies changed values, if any, before a navigation of the browser.
    void apply_pending(bool has_browser);
    bool changed() const { return changed_; }

    // Answers a proxy's request for credentials for `url` through `host`. True when this is
    // the refusal of the credentials answered (or none were set): its further requests are
    // declined until the preferences are applied again.
    bool answer_credentials(const QUrl& url, QAuthenticator* authenticator, const QString& host);

    // Set on every page of the component: adds the custom header to its requests. Lives as long
    // as this object, which must outlive the pages.
    QWebEngineUrlRequestInterceptor* interceptor() const;

private:
    BrowserRuntime& runtime_;
    ConnectionSettings settings_;
    bool changed_ = false;
    std::unique_ptr<CustomHeader> header_;
    std::unique_ptr<CustomHeaderInterceptor> interceptor_;
    QSet<QString> credentials_answered_;
    bool credentials_refused_ = false;
};

}  // namespace rx42
