#pragma once

#include <QString>
#include <QStringList>

class QWebEnginePage;

namespace rx42 {

// The connection values of the preferences dialog as the preferences file shows them: the proxy
// password and the custom header's value never reach the file, only whether they are set.
struct ConnectionReport {
    int proxy_type = 2;    // 0 direct, 1 auto-detect, 2 system, 3 fixed servers, 4 PAC script
    int proxy_scheme = 0;  // 0 HTTP, 1 SOCKS4, 2 SOCKS5
    QString proxy_server;
    int proxy_port = 80;
    QString proxy_username;
    bool proxy_password_set = false;
    QString proxy_script_url;
    QString proxy_bypass_list;
    int max_connections_per_proxy = 32;
    QString custom_header_name;
    bool custom_header_value_set = false;
};

// The browser preferences of `page` as readable text, one "name: value" line each (CR LF), in
// sections: the runtime and its switches, the profile (paths and policies), the page (zoom,
// audio), every web setting, the connection values.
// `download_folder`: where downloads really go (empty: the profile's download path).
QString browser_preferences_text(const QWebEnginePage& page, const QStringList& runtime_switches,
                                 const ConnectionReport& connection, const QString& download_folder = QString());

}  // namespace rx42
