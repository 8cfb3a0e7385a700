/*
 * Compares and copies the proxy fields of connection settings and checks, character by character,
 * the values a user types. It also turns settings into a ProxyPlan. The checks meet in
 * connection_settings_problem, which reports the first failing rule. proxy_plan runs the server,
 * port, bypass and PAC checks again, so a value that fails them yields no switch. ascii_only and
 * bypass_entries are the helpers shared by the checks.
 */
#include "platform/network/connection_settings.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <cstring>

namespace rx42 {

// Only the password and header value are emptied; every other field is kept as it was.
ConnectionSettings ConnectionSettings::without_secrets() const
{
    ConnectionSettings copy = *this;
    copy.proxy_password.clear();
    copy.custom_header_value.clear();
    return copy;
}

// The eight fields take_proxy copies; the header is left out, so ConnectionPreferences::set_proxy
// marks a change only when the proxy differs.
bool ConnectionSettings::same_proxy(const ConnectionSettings& other) const
{
    return proxy_type == other.proxy_type && proxy_scheme == other.proxy_scheme && proxy_server == other.proxy_server
        && proxy_port == other.proxy_port && proxy_username == other.proxy_username
        && proxy_password == other.proxy_password && proxy_script_url == other.proxy_script_url
        && proxy_bypass_list == other.proxy_bypass_list;
}

void ConnectionSettings::take_proxy(const ConnectionSettings& other)
{
    proxy_type = other.proxy_type;
    proxy_scheme = other.proxy_scheme;
    proxy_server = other.proxy_server;
    proxy_port = other.proxy_port;
    proxy_username = other.proxy_username;
    proxy_password = other.proxy_password;
    proxy_script_url = other.proxy_script_url;
    proxy_bypass_list = other.proxy_bypass_list;
}

bool ConnectionSettings::operator==(const ConnectionSettings& other) const
{
    return same_proxy(other) && custom_header_name == other.custom_header_name && custom_header_value == other.custom_header_value;
}

namespace {

// Empty text passes. Each character must be an ASCII letter or digit or appear in
// allowed_punctuation. Anything above 0x7E fails before the narrowing to char, and blanks and
// control characters fail unless listed.
bool ascii_only(const QString& text, const char* allowed_punctuation)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u > 0x7E)
            return false;
        const char a = char(u);
        if ((a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9'))
            continue;
        // strchr also matches the terminating NUL of allowed_punctuation, so a NUL character is
        // refused before that lookup.
        if (a == '\0' || !std::strchr(allowed_punctuation, a))
            return false;
    }
    return true;
}

QStringList bypass_entries(const QString& list)
{
    // Splits on runs of commas, semicolons and whitespace, with empty pieces dropped: "a.com;
    // ,b.com" gives ["a.com", "b.com"].
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return list.split(separators, Qt::SkipEmptyParts);
}

}  // namespace

bool valid_proxy_server(const QString& server)
{
    // 253 characters is the longest host name the check accepts.
    if (server.isEmpty() || server.size() > 253)
        return false;
    if (server.startsWith(QLatin1Char('['))) {
        if (!server.endsWith(QLatin1Char(']')))
            return false;
        QHostAddress address;
        return address.setAddress(server.mid(1, server.size() - 2)) && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    return ascii_only(server, ".-_") && !server.startsWith(QLatin1Char('.')) && !server.startsWith(QLatin1Char('-'));
}

bool valid_bypass_list(const QString& list)
{
    for (const QString& entry : bypass_entries(list)) {
        // The extra characters admit wildcards, ports, bracketed IPv6, prefix lengths and
        // "<local>".
        if (!ascii_only(entry, ".-_*:[]/<>"))
            return false;
    }
    return true;
}

QString normalized_bypass_list(const QString& list)
{
    // "a.com; b.com" becomes "a.com,b.com"; an empty or blank list becomes empty.
    return bypass_entries(list).join(QLatin1Char(','));
}

bool valid_pac_url(const QString& url)
{
    const QUrl parsed(url.trimmed());
    // Checked after trimming as well, so a blank address fails whatever QUrl makes of it.
    if (!parsed.isValid() || url.trimmed().isEmpty())
        return false;
    // The address goes on the runtime's command line encoded: no blank or quote may stay in it.
    const QByteArray encoded = parsed.toEncoded();
    if (encoded.contains(' ') || encoded.contains('"') || encoded.contains('\\'))
        return false;
    const QString scheme = parsed.scheme().toLower();
    // Only http and https need a host; file and data addresses are taken without a host check.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !parsed.host().isEmpty();
    return scheme == QLatin1String("file") || scheme == QLatin1String("data");
}

bool valid_header_name(const QString& name)
{
    return !name.isEmpty() && ascii_only(name, "!#$%&'*+-.^_`|~");
}

bool valid_header_value(const QString& value)
{
    // Empty passes; a tab is allowed, while other controls, DEL (0x7F) and non-ASCII fail.
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u != '\t' && (u < 0x20 || u > 0x7E))
            return false;
    }
    return true;
}

bool valid_proxy_port(int port)
{
    return port >= 1 && port <= 65535;
}

QString connection_settings_problem(const ConnectionSettings& s)
{
    // The type and scheme ranges matter for integers that came from a decoded hand-over.
    if (s.proxy_type < ConnectionSettings::proxy_direct || s.proxy_type > ConnectionSettings::proxy_pac_script)
        return QStringLiteral("The proxy type is not one of the list.");
    if (s.proxy_scheme < ConnectionSettings::scheme_http || s.proxy_scheme > ConnectionSettings::scheme_socks5)
        return QStringLiteral("The proxy scheme is not one of the list.");
    // The port is checked for every proxy type, so a type that uses no server still needs a port
    // from 1 to 65535; the default 80 passes.
    if (!valid_proxy_port(s.proxy_port))
        return QStringLiteral("The port must be a whole number from 1 to 65535.");
    if (s.proxy_type == ConnectionSettings::proxy_fixed_servers && !valid_proxy_server(s.proxy_server))
        return QStringLiteral("Fixed servers need a proxy server: a host name or an IP address, without a scheme "
                              "such as \"http://\" and without the port.");
    if (s.proxy_type == ConnectionSettings::proxy_fixed_servers && !valid_bypass_list(s.proxy_bypass_list))
        return QStringLiteral("The bypass list takes host names, IP addresses and patterns such as *.example.com "
                              "or <local>, separated by commas.");
    if (s.proxy_type == ConnectionSettings::proxy_pac_script && !valid_pac_url(s.proxy_script_url))
        return QStringLiteral("A PAC script needs its address: an http, https, file or data URL.");
    // The name is checked only when set, but the value is checked always, even with no name.
    if (!s.custom_header_name.isEmpty() && !valid_header_name(s.custom_header_name))
        return QStringLiteral("The header name may hold only letters, digits and the characters "
                              "! # $ % & ' * + - . ^ _ ` | ~ (no blanks, no colon).");
    if (!valid_header_value(s.custom_header_value))
        return QStringLiteral("The header value may hold only printable ASCII characters, blanks and tabs: "
                              "no line breaks or other control characters.");
    return {};
}

bool is_proxy_switch(const QString& flag)
{
    static const char* const names[] = {"--proxy-server", "--proxy-bypass-list", "--proxy-pac-url", "--proxy-auto-detect",
                                        "--no-proxy-server", "--winhttp-proxy-resolver"};
    // Only the part before '=' is compared, exactly: "--proxy-server=h:1" and "--proxy-server"
    // match, "--proxy-server-x" does not.
    const QString name = flag.section(QLatin1Char('='), 0, 0);
    for (const char* known : names) {
        if (name == QLatin1String(known))
            return true;
    }
    return false;
}

ProxyPlan proxy_plan(const ConnectionSettings& settings)
{
    ProxyPlan plan;
    // direct gives the application proxy with no server. auto-detect, fixed servers and a PAC
    // script give start-up switches. The system's proxy and any other type give an empty start-up
    // plan.
    switch (settings.proxy_type) {
    case ConnectionSettings::proxy_direct:
        plan.route = ProxyPlan::application_proxy;
        plan.scheme = ProxyPlan::kDirect;
        break;
    case ConnectionSettings::proxy_auto_detect:
        plan.switches << QStringLiteral("--proxy-auto-detect");
        break;
    case ConnectionSettings::proxy_fixed_servers: {
        if (!valid_proxy_server(settings.proxy_server) || !valid_proxy_port(settings.proxy_port))
            break;  // nothing the runtime could take: its start-up proxy
        // Any scheme other than SOCKS4 or SOCKS5 is treated as HTTP, which gets no prefix.
        const int scheme = settings.proxy_scheme == ConnectionSettings::scheme_socks4 ? ConnectionSettings::scheme_socks4
            : settings.proxy_scheme == ConnectionSettings::scheme_socks5               ? ConnectionSettings::scheme_socks5
                                                                                        : ConnectionSettings::scheme_http;
        // An invalid bypass list is dropped and the server is still set.
        const QString bypass = valid_bypass_list(settings.proxy_bypass_list) ? normalized_bypass_list(settings.proxy_bypass_list)
                                                                             : QString();
        // Every server goes by the start-up route: Qt's application proxy lets host names
        // without a dot (and link-local addresses) go around the proxy, which only a bypass list
        // may do.
        const QString prefix = scheme == ConnectionSettings::scheme_socks4 ? QStringLiteral("socks4://")
            : scheme == ConnectionSettings::scheme_socks5                  ? QStringLiteral("socks5://")
                                                                           : QString();
        plan.switches << QStringLiteral("--proxy-server=%1%2:%3").arg(prefix, settings.proxy_server).arg(settings.proxy_port);
        if (!bypass.isEmpty())
            plan.switches << QStringLiteral("--proxy-bypass-list=") + bypass;
        break;
    }
    case ConnectionSettings::proxy_pac_script:
        // An invalid address adds nothing, which leaves the plan of the system's proxy.
        if (valid_pac_url(settings.proxy_script_url))
            plan.switches << QStringLiteral("--proxy-pac-url=")
                    + QString::fromLatin1(QUrl(settings.proxy_script_url.trimmed()).toEncoded());
        break;
    default:  // the system's proxy
        break;
    }
    return plan;
}

}  // namespace rx42
