#pragma once

#include "platform/network/connection_settings.h"

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkReply;

namespace rx42 {

// The proxy of the notification channels for a request to `url`: none (direct) unless `via_proxy`;
// with it, the browser's proxy (`browser`): its fixed HTTP or SOCKS5 server with its login, the
// system's proxy, or none for "direct". nullopt, with `why`, for a proxy Qt Network cannot take
// (SOCKS4, a PAC script, auto-detection): the message is then not sent rather than sent around
// the proxy.
std::optional<QNetworkProxy> notify_proxy(const ConnectionSettings& browser, bool via_proxy, const QUrl& url,
                                          QString& why);

// Gives the proxy for one request; set by the window from its browser's connection values.
using NotifyProxyProvider = std::function<std::optional<QNetworkProxy>(const QUrl& url, QString& why)>;

// `text` with every occurrence of `secret` cut out (also percent-encoded), for anything shown or
// recorded: error texts of Qt Network carry the whole address, and the bot token is in it.
QString without_secret(QString text, const QString& secret);

// How a finished reply went, for a channel: the HTTP status (0 when none came), the error text
// without `secret`, and a Retry-After header in milliseconds (-1: none).
struct ReplyStatus {
    int http_status = 0;
    bool network_error = false;
    // The server's certificate was not accepted: trying again cannot help.
    bool certificate_refused = false;
    QString error;
    int retry_after_ms = -1;
};
ReplyStatus reply_status(QNetworkReply* reply, const QString& secret);

}  // namespace rx42
