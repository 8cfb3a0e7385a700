#pragma once

#include "platform/network/connection_settings.h"

#include <QString>
#include <QStringList>

class QWebEnginePage;

namespace rx42 {

// The connection values of the preferences dialog as the preferences file shows them: the proxy
// password and the custom header's value never reach the file, only whether they are set.
struct ConnectionReport {
    explicit ConnectionReport(const ConnectionSettings& settings)
        : values(settings.without_secrets())
        , proxy_password_set(!settings.proxy_password.isEmpty())
        , custom_header_value_set(!settings.custom_header_value.isEmpty())
    {
    }
    ConnectionSettings values;  // without their secrets
    bool proxy_password_set = false;
    bool custom_header_value_set = false;
};

// The browser preferences of `page` as readable text, one "name: value" line each (CR LF), in
// sections: the runtime and its switches, the profile (paths and policies), the page (zoom,
// audio), every web setting, the connection values.
// `download_folder`: where downloads really go (empty: the profile's download path).
QString browser_preferences_text(const QWebEnginePage& page, const QStringList& runtime_switches,
                                 const ConnectionReport& connection, const QString& download_folder = QString());

}  // namespace rx42
