#include "platform/network/connection_preferences.h"

#include "platform/network/custom_header.h"
#include "platform/network/proxy_configuration.h"
#include "platform/runtime/browser_runtime.h"

#include <QAuthenticator>
#include <QUrl>

namespace rx42 {

ConnectionPreferences::ConnectionPreferences(BrowserRuntime& runtime)
    : runtime_(runtime)
    , settings_(runtime.connection_settings())
    , header_(std::make_unique<CustomHeader>())
{
    header_->set(settings_.custom_header_name, settings_.custom_header_value);
    interceptor_ = std::make_unique<CustomHeaderInterceptor>(*header_);
}

ConnectionPreferences::~ConnectionPreferences() = default;

void ConnectionPreferences::set_proxy(const ConnectionSettings& values)
{
    if (settings_.same_proxy(values))
        return;
    settings_.take_proxy(values);
    changed_ = true;
}

bool ConnectionPreferences::set_custom_header(const QString& name, const QString& value)
{
    if ((!name.isEmpty() && !valid_header_name(name)) || !valid_header_value(value))
        return false;
    settings_.custom_header_name = name;
    settings_.custom_header_value = value;
    header_->set(name, value);
    return true;
}

bool ConnectionPreferences::applies_at_run_time(const ConnectionSettings& settings) const
{
    const ProxyConfiguration* proxy = runtime_.proxy_configuration();
    return !proxy || proxy->can_apply(proxy_plan(settings));
}

bool ConnectionPreferences::apply(bool has_browser)
{
    if (!applies_at_run_time(settings_))
        return false;
    if (!has_browser)
        return true;  // applied before the browser's next navigation
    // Confirmed again: the proxy may be asked for credentials anew.
    credentials_answered_.clear();
    credentials_refused_ = false;
    if (changed_) {
        if (ProxyConfiguration* proxy = runtime_.proxy_configuration())
            proxy->apply(proxy_plan(settings_));
        changed_ = false;
    }
    return true;
}

void ConnectionPreferences::apply_pending(bool has_browser)
{
    if (changed_ && has_browser)
        apply(true);
}

bool ConnectionPreferences::answer_credentials(const QUrl& url, QAuthenticator* authenticator, const QString& host)
{
    if (!authenticator)
        return false;
    // Declined: a null authenticator cancels the request for credentials (one left without
    // them would be sent, refused and asked for again). Only fixed servers are answered.
    if (settings_.proxy_type != ConnectionSettings::proxy_fixed_servers || credentials_refused_) {
        *authenticator = QAuthenticator();
        return false;
    }
    // Asked again for the same request: the proxy refused the answer. Answering again would only
    // repeat it (the runtime gives up after many rounds).
    const QString challenge = host + QLatin1Char(' ') + url.toString();
    if (settings_.proxy_username.isEmpty() || credentials_answered_.contains(challenge)) {
        credentials_refused_ = true;
        credentials_answered_.clear();
        *authenticator = QAuthenticator();
        return true;
    }
    if (credentials_answered_.size() > 1000)
        credentials_answered_.clear();
    credentials_answered_.insert(challenge);
    authenticator->setUser(settings_.proxy_username);
    authenticator->setPassword(settings_.proxy_password);
    return false;
}

QWebEngineUrlRequestInterceptor* ConnectionPreferences::interceptor() const
{
    return interceptor_.get();
}

}  // namespace rx42
