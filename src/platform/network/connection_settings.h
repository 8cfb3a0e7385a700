#pragma once

#include <QString>
#include <QStringList>

namespace rx42 {

// How the browser connects: the proxy and one custom request header. The browser component holds
// them (BrowserComponent::connection_settings) while the program runs; nothing of them is stored.
//
// The proxy password and the custom header's value are secrets: they never go into a log, a file,
// a command line or the environment. Whatever lists these values for the user (a preferences
// report) takes without_secrets().
struct ConnectionSettings {
    enum ProxyType { proxy_direct = 0, proxy_auto_detect = 1, proxy_system = 2, proxy_fixed_servers = 3, proxy_pac_script = 4 };
    enum ProxyScheme { scheme_http = 0, scheme_socks4 = 1, scheme_socks5 = 2 };
    // What the runtime allows per proxy server. Qt WebEngine 6.4 (Chromium 102) has no switch or
    // setting for it, so it is no value of these settings: the preferences dialog shows it
    // disabled, and the hand-over carries this number in its place.
    static constexpr int kRuntimeConnectionsPerProxy = 32;

    int proxy_type = proxy_system;
    int proxy_scheme = scheme_http;
    QString proxy_server;
    int proxy_port = 80;
    QString proxy_username;
    QString proxy_password;
    QString proxy_script_url;
    QString proxy_bypass_list;
    QString custom_header_name;
    QString custom_header_value;

    // The same values with the password and the header's value emptied.
    ConnectionSettings without_secrets() const;
    // The proxy values alike (the header left out).
    bool same_proxy(const ConnectionSettings& other) const;
    // Takes the proxy values of `other` (the same ones same_proxy compares).
    void take_proxy(const ConnectionSettings& other);

    bool operator==(const ConnectionSettings& other) const;
    bool operator!=(const ConnectionSettings& other) const { return !(*this == other); }
};

// --- What the runtime is given ------------------------------------------------------------------

// Qt WebEngine 6.4 changes a proxy while it runs only through Qt's application proxy (direct, one
// HTTP or one SOCKS5 server) or by going back to the proxy it started with (the system's, or the
// one of its start-up switches). Everything else (SOCKS4, a bypass list, a PAC script,
// auto-detection) it takes only as start-up switches. A server given as the application proxy
// is not used for host names without a dot (Qt WebEngine adds "<local>" to its bypass rules), so
// fixed servers of every scheme go by the start-up switches; the application proxy serves for
// "direct" only.
struct ProxyPlan {
    enum Route {
        application_proxy,  // Qt's application proxy: direct, HTTP or SOCKS5, at run time
        start_up,           // the runtime's start-up configuration: `switches` (none: the system's)
    };
    Route route = start_up;
    // application_proxy: kDirect (no proxy), or scheme_http or scheme_socks5 with host and port.
    static constexpr int kDirect = -1;
    int scheme = kDirect;
    QString host;
    int port = 0;
    // start_up: the runtime's start-up switches that give this proxy; empty for the system's.
    QStringList switches;

    bool operator==(const ProxyPlan& other) const
    {
        return route == other.route && scheme == other.scheme && host == other.host && port == other.port
            && switches == other.switches;
    }
};

// The plan for a proxy. Values that fail the checks below give no switches of theirs (they can
// never reach the runtime's command line).
ProxyPlan proxy_plan(const ConnectionSettings& settings);
// The runtime's proxy switches among `flags` (a command line or QTWEBENGINE_CHROMIUM_FLAGS):
// the proxy comes from the connection settings only.
bool is_proxy_switch(const QString& flag);

// --- Checks of the values a user types --------------------------------------------------------

// A proxy server: a host name or an IPv4 address, or an IPv6 address in brackets; no scheme, no
// port, no blanks.
bool valid_proxy_server(const QString& server);
// Bypass list entries (host names, patterns such as "*.example.com", addresses, "<local>"),
// separated by commas, semicolons or blanks; empty is valid.
bool valid_bypass_list(const QString& list);
// The list as the runtime takes it: the entries joined by commas.
QString normalized_bypass_list(const QString& list);
// A PAC script address: http, https, file or data.
bool valid_pac_url(const QString& url);
// A header name: a token (letters, digits and !#$%&'*+-.^_`|~).
bool valid_header_name(const QString& name);
// A header value: printable ASCII, blanks and tabs; no line breaks or other control characters.
bool valid_header_value(const QString& value);
// The port of a proxy: 1 to 65535.
bool valid_proxy_port(int port);

// What is wrong with the settings, by the checks above as the preferences dialog applies them (a
// server, a bypass list only for fixed servers, a PAC address only for a PAC script) and the
// ranges of its choices; empty when nothing is. Settings from anywhere else (a hand-over) pass
// the same checks.
QString connection_settings_problem(const ConnectionSettings& settings);

}  // namespace rx42
