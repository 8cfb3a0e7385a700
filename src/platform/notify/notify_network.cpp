/*
 * Turns the browser's connection values into the Qt Network proxy for one notification request,
 * cuts a secret out of any text, and sums up a finished reply for a channel. The functions share
 * no state. reply_status runs every error text it keeps through without_secret, because Qt
 * Network's error texts carry the request's address.
 */
#include "platform/notify/notify_network.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QNetworkReply>

namespace rx42 {

std::optional<QNetworkProxy> notify_proxy(const ConnectionSettings& browser, bool via_proxy, const QUrl& url,
                                          QString& why)
{
    if (!via_proxy)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    // Only the direct, system and fixed-server types give a proxy. Every other type ends in the
    // default case and refuses, so the message is not sent around the proxy.
    switch (browser.proxy_type) {
    case ConnectionSettings::proxy_direct:
        return QNetworkProxy(QNetworkProxy::NoProxy);
    case ConnectionSettings::proxy_system: {
        // The system is asked for this very URL, so per-host exceptions apply. An empty answer
        // means direct.
        const QList<QNetworkProxy> system = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        return system.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : system.first();
    }
    case ConnectionSettings::proxy_fixed_servers:
        if (browser.proxy_scheme == ConnectionSettings::scheme_http || browser.proxy_scheme == ConnectionSettings::scheme_socks5) {
            QString host = browser.proxy_server;
            // The brackets of an IPv6 literal are dropped before the host reaches QNetworkProxy,
            // so "[::1]" becomes "::1".
            if (host.startsWith(u'[') && host.endsWith(u']'))
                host = host.mid(1, host.size() - 2);
            return QNetworkProxy(browser.proxy_scheme == ConnectionSettings::scheme_http ? QNetworkProxy::HttpProxy
                                                                                        : QNetworkProxy::Socks5Proxy,
                                 host, quint16(browser.proxy_port), browser.proxy_username, browser.proxy_password);
        }
        // A fixed server whose scheme is neither HTTP nor SOCKS5 lands here.
        why = QStringLiteral("прокси SOCKS4 не годится для уведомлений");
        return std::nullopt;
    default:
        why = QStringLiteral("прокси по сценарию PAC или автоопределению не годится для уведомлений");
        return std::nullopt;
    }
}

QString without_secret(QString text, const QString& secret)
{
    if (secret.isEmpty())
        return text;
    // The plain secret is replaced first. Its percent-encoded form follows, since an address in an
    // error text may carry it encoded: "123:ABC" appears there as "123%3AABC".
    text.replace(secret, QStringLiteral("…"));
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
    // The second pass is skipped when encoding changes nothing.
    if (encoded != secret)
        text.replace(encoded, QStringLiteral("…"));
    return text;
}

ReplyStatus reply_status(QNetworkReply* reply, const QString& secret)
{
    ReplyStatus status;
    status.http_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // It counts as a network error only when no HTTP status came. A 500 whose reply also has an
    // error set is left to the status code.
    if (status.http_status == 0 && reply->error() != QNetworkReply::NoError) {
        status.network_error = true;
        status.error = without_secret(reply->errorString(), secret);
        // A cancel and a transfer timeout both become one "no answer in time" text, which replaces
        // the masked Qt text.
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            status.error = QStringLiteral("нет ответа вовремя");
        // A refused certificate keeps the masked Qt text, with a prefix in front.
        if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
            status.certificate_refused = true;
            status.error = QStringLiteral("сертификат сервера не принят: ") + status.error;
        }
    }
    // Only the whole-seconds form of Retry-After is taken: "120" gives 120000 ms. A date form
    // fails toInt and leaves -1, and so does a negative number.
    const QByteArray retry_after = reply->rawHeader("Retry-After").trimmed();
    bool ok = false;
    const int seconds = retry_after.toInt(&ok);
    if (ok && seconds >= 0)
        status.retry_after_ms = seconds * 1000;
    return status;
}

}  // namespace rx42
