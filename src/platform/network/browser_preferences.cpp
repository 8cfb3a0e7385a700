/*
 * Builds a plain-text report of the browser settings that apply to one page: the runtime versions
 * and switches, the page's profile, the page itself, its web settings and the connection
 * preferences. Each section starts with a "[Name]" line, preceded by a blank line for every
 * section but the first, and each setting is a "name: value" line. The lines are joined with CRLF,
 * and the text ends with one as well. Enum values go through small switch helpers or the named()
 * table lookup, which fall back to the plain number for unknown values. The proxy password and the
 * custom header value are shown only as set or empty.
 */
#include "platform/network/browser_preferences.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <utility>

namespace rx42 {

namespace {

QString yes_no(bool on)
{
    // Every boolean setting in the report reads as yes or no.
    return on ? QStringLiteral("yes") : QStringLiteral("no");
}

QString set_or_empty(bool set)
{
    // Used for values that must not appear in the report: only whether they hold something is
    // written.
    return set ? QStringLiteral("(set, not shown)") : QStringLiteral("(empty)");
}

// Only the attributes listed here appear in the report, each under its enum name and in this
// order.
const std::pair<QWebEngineSettings::WebAttribute, const char*> kAttributes[] = {
    {QWebEngineSettings::AutoLoadImages, "AutoLoadImages"},
    {QWebEngineSettings::JavascriptEnabled, "JavascriptEnabled"},
    {QWebEngineSettings::JavascriptCanOpenWindows, "JavascriptCanOpenWindows"},
    {QWebEngineSettings::JavascriptCanAccessClipboard, "JavascriptCanAccessClipboard"},
    {QWebEngineSettings::JavascriptCanPaste, "JavascriptCanPaste"},
    {QWebEngineSettings::LinksIncludedInFocusChain, "LinksIncludedInFocusChain"},
    {QWebEngineSettings::LocalStorageEnabled, "LocalStorageEnabled"},
    {QWebEngineSettings::LocalContentCanAccessRemoteUrls, "LocalContentCanAccessRemoteUrls"},
    {QWebEngineSettings::LocalContentCanAccessFileUrls, "LocalContentCanAccessFileUrls"},
    {QWebEngineSettings::XSSAuditingEnabled, "XSSAuditingEnabled"},
    {QWebEngineSettings::SpatialNavigationEnabled, "SpatialNavigationEnabled"},
    {QWebEngineSettings::HyperlinkAuditingEnabled, "HyperlinkAuditingEnabled"},
    {QWebEngineSettings::ScrollAnimatorEnabled, "ScrollAnimatorEnabled"},
    {QWebEngineSettings::ErrorPageEnabled, "ErrorPageEnabled"},
    {QWebEngineSettings::PluginsEnabled, "PluginsEnabled"},
    {QWebEngineSettings::PdfViewerEnabled, "PdfViewerEnabled"},
    {QWebEngineSettings::FullScreenSupportEnabled, "FullScreenSupportEnabled"},
    {QWebEngineSettings::ScreenCaptureEnabled, "ScreenCaptureEnabled"},
    {QWebEngineSettings::WebGLEnabled, "WebGLEnabled"},
    {QWebEngineSettings::Accelerated2dCanvasEnabled, "Accelerated2dCanvasEnabled"},
    {QWebEngineSettings::AutoLoadIconsForPage, "AutoLoadIconsForPage"},
    {QWebEngineSettings::TouchIconsEnabled, "TouchIconsEnabled"},
    {QWebEngineSettings::FocusOnNavigationEnabled, "FocusOnNavigationEnabled"},
    {QWebEngineSettings::PrintElementBackgrounds, "PrintElementBackgrounds"},
    {QWebEngineSettings::AllowRunningInsecureContent, "AllowRunningInsecureContent"},
    {QWebEngineSettings::AllowGeolocationOnInsecureOrigins, "AllowGeolocationOnInsecureOrigins"},
    {QWebEngineSettings::AllowWindowActivationFromJavaScript, "AllowWindowActivationFromJavaScript"},
    {QWebEngineSettings::ShowScrollBars, "ShowScrollBars"},
    {QWebEngineSettings::PlaybackRequiresUserGesture, "PlaybackRequiresUserGesture"},
    {QWebEngineSettings::WebRTCPublicInterfacesOnly, "WebRTCPublicInterfacesOnly"},
    {QWebEngineSettings::DnsPrefetchEnabled, "DnsPrefetchEnabled"},
    {QWebEngineSettings::NavigateOnDropEnabled, "NavigateOnDropEnabled"},
};

// Each font family is written as the family name the settings hold for that slot.
const std::pair<QWebEngineSettings::FontFamily, const char*> kFamilies[] = {
    {QWebEngineSettings::StandardFont, "StandardFont"},     {QWebEngineSettings::FixedFont, "FixedFont"},
    {QWebEngineSettings::SerifFont, "SerifFont"},           {QWebEngineSettings::SansSerifFont, "SansSerifFont"},
    {QWebEngineSettings::CursiveFont, "CursiveFont"},       {QWebEngineSettings::FantasyFont, "FantasyFont"},
    {QWebEngineSettings::PictographFont, "PictographFont"},
};

// Each size is written as the integer that QWebEngineSettings::fontSize returns.
const std::pair<QWebEngineSettings::FontSize, const char*> kSizes[] = {
    {QWebEngineSettings::MinimumFontSize, "MinimumFontSize"},
    {QWebEngineSettings::MinimumLogicalFontSize, "MinimumLogicalFontSize"},
    {QWebEngineSettings::DefaultFontSize, "DefaultFontSize"},
    {QWebEngineSettings::DefaultFixedFontSize, "DefaultFixedFontSize"},
};

QString cache_type(QWebEngineProfile::HttpCacheType type)
{
    switch (type) {
    case QWebEngineProfile::MemoryHttpCache: return QStringLiteral("memory");
    case QWebEngineProfile::DiskHttpCache: return QStringLiteral("disk");
    case QWebEngineProfile::NoCache: return QStringLiteral("none");
    }
    // An enumerator the switch does not list is written as its number, so an unknown value still
    // shows.
    return QString::number(int(type));
}

QString cookies_policy(QWebEngineProfile::PersistentCookiesPolicy policy)
{
    switch (policy) {
    case QWebEngineProfile::NoPersistentCookies: return QStringLiteral("no persistent cookies");
    case QWebEngineProfile::AllowPersistentCookies: return QStringLiteral("allow persistent cookies");
    case QWebEngineProfile::ForcePersistentCookies: return QStringLiteral("force persistent cookies");
    }
    // Same fallback to the number for an unlisted cookies policy.
    return QString::number(int(policy));
}

QString scheme_policy(QWebEngineSettings::UnknownUrlSchemePolicy policy)
{
    switch (policy) {
    case QWebEngineSettings::InheritedUnknownUrlSchemePolicy: return QStringLiteral("inherited");
    case QWebEngineSettings::DisallowUnknownUrlSchemes: return QStringLiteral("disallow");
    case QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction: return QStringLiteral("allow from user interaction");
    case QWebEngineSettings::AllowAllUnknownUrlSchemes: return QStringLiteral("allow all");
    }
    // Same fallback to the number for an unlisted scheme policy.
    return QString::number(int(policy));
}

// Indexed by connection.values.proxy_type; the position is the number shown in brackets, e.g. 3
// gives "fixed servers (3)".
const char* const kProxyTypes[] = {"direct", "auto-detect", "system", "fixed servers", "PAC script"};
// Indexed by proxy_scheme the same way: 2 gives "SOCKS5 (2)".
const char* const kProxySchemes[] = {"HTTP", "SOCKS4", "SOCKS5"};

// N is the table's length, deduced from its array type, so the bound check always matches the
// table.
template <std::size_t N>
QString named(int value, const char* const (&names)[N])
{
    // The check rejects negative values and values past the end; e.g. 7 with kProxyTypes, which
    // has 5 names, gives just "7".
    if (value >= 0 && std::size_t(value) < N)
        return QStringLiteral("%1 (%2)").arg(QLatin1String(names[value])).arg(value);
    return QString::number(value);
}

}  // namespace

QString browser_preferences_text(const QWebEnginePage& page, const QStringList& runtime_switches,
                                 const ConnectionReport& connection, const QString& download_folder)
{
    QStringList lines;
    // Appends one "name: value" line; an empty value still gives a line ending in ": ".
    const auto line = [&lines](const QString& name, const QString& value) { lines << name + QStringLiteral(": ") + value; };
    const auto section = [&lines](const char* name) {
        // No blank line goes before the first section, so the text starts with "[Runtime]".
        if (!lines.isEmpty())
            lines << QString();
        lines << QStringLiteral("[%1]").arg(QLatin1String(name));
    };

    section("Runtime");
    line(QStringLiteral("Qt WebEngine"), QString::fromLatin1(qWebEngineVersion()));
    line(QStringLiteral("Chromium"), QString::fromLatin1(qWebEngineChromiumVersion()));
    line(QStringLiteral("Chromium security patches"), QString::fromLatin1(qWebEngineChromiumSecurityPatchVersion()));
    // The switches are joined with single spaces; an empty list gives an empty value.
    line(QStringLiteral("Switches"), runtime_switches.join(QLatin1Char(' ')));

    section("Profile");
    const QWebEngineProfile* profile = page.profile();
    line(QStringLiteral("Storage name"), profile->storageName());
    line(QStringLiteral("Off the record"), yes_no(profile->isOffTheRecord()));
    line(QStringLiteral("Persistent storage path"), profile->persistentStoragePath());
    line(QStringLiteral("Cache path"), profile->cachePath());
    line(QStringLiteral("HTTP cache"), cache_type(profile->httpCacheType()));
    // A maximum size of 0 is written as "automatic" instead of the number.
    line(QStringLiteral("HTTP cache maximum size"),
         profile->httpCacheMaximumSize() ? QString::number(profile->httpCacheMaximumSize()) : QStringLiteral("automatic"));
    line(QStringLiteral("Persistent cookies"), cookies_policy(profile->persistentCookiesPolicy()));
    line(QStringLiteral("User agent"), profile->httpUserAgent());
    line(QStringLiteral("Accept language"), profile->httpAcceptLanguage());
    // The program's download folder wins when it is set; only an empty one falls back to the
    // profile's download path.
    line(QStringLiteral("Download path"), download_folder.isEmpty() ? profile->downloadPath() : download_folder);
    line(QStringLiteral("Spell check"), yes_no(profile->isSpellCheckEnabled()));

    section("Page");
    line(QStringLiteral("Address"), page.url().toString());
    line(QStringLiteral("Zoom factor"), QString::number(page.zoomFactor()));
    line(QStringLiteral("Audio muted"), yes_no(page.isAudioMuted()));

    section("Web settings");
    const QWebEngineSettings* settings = page.settings();
    // One yes/no line per entry in kAttributes, read from the page's settings rather than the
    // profile's defaults.
    for (const auto& [attribute, name] : kAttributes)
        line(QLatin1String(name), yes_no(settings->testAttribute(attribute)));
    for (const auto& [family, name] : kFamilies)
        line(QLatin1String(name), settings->fontFamily(family));
    for (const auto& [size, name] : kSizes)
        line(QLatin1String(name), QString::number(settings->fontSize(size)));
    line(QStringLiteral("DefaultTextEncoding"), settings->defaultTextEncoding());
    line(QStringLiteral("UnknownUrlSchemePolicy"), scheme_policy(settings->unknownUrlSchemePolicy()));

    section("Connection");
    // Proxy type and scheme are stored as plain integers, so they go through named() with their
    // tables.
    line(QStringLiteral("Proxy type"), named(connection.values.proxy_type, kProxyTypes));
    line(QStringLiteral("Proxy scheme"), named(connection.values.proxy_scheme, kProxySchemes));
    line(QStringLiteral("Proxy server"), connection.values.proxy_server);
    // The port is written as its number, even when it is 0.
    line(QStringLiteral("Proxy port"), QString::number(connection.values.proxy_port));
    line(QStringLiteral("Proxy user name"), connection.values.proxy_username);
    line(QStringLiteral("Proxy password"), set_or_empty(connection.proxy_password_set));
    line(QStringLiteral("PAC script address"), connection.values.proxy_script_url);
    line(QStringLiteral("Bypass list"), connection.values.proxy_bypass_list);
    // A constant of ConnectionSettings, not a value taken from the connection report.
    line(QStringLiteral("Maximum connections per proxy"), QString::number(ConnectionSettings::kRuntimeConnectionsPerProxy));
    line(QStringLiteral("Custom header name"), connection.values.custom_header_name);
    line(QStringLiteral("Custom header value"), set_or_empty(connection.custom_header_value_set));

    // The blank separators become empty lines between CRLFs, and the extra CRLF ends the last line
    // too.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

}  // namespace rx42
