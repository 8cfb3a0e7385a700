/*
 * Posts each message's webhook JSON body to the configured address and turns the reply into one
 * Result, handed to finished.
 */
#include "platform/notify/webhook_channel.h"

#include <QNetworkReply>

namespace rx42 {

WebhookChannel::WebhookChannel(Tuning tuning, QObject* parent)
    : HttpChannel(NotifyChannelKind::webhook, tuning, parent)
{
}

void WebhookChannel::transmit(const NotifyMessage& message)
{
    // The address may carry a secret of its own (a key in its path or query): it is never shown.
    const QString secret = QUrl(url_).path() + (QUrl(url_).hasQuery() ? u'?' + QUrl(url_).query() : QString());
    post(QUrl(url_), webhook_body(message), "application/json", [this, secret](QNetworkReply* reply) {
        const ReplyStatus status = reply_status(reply, secret.size() > 1 ? secret : QString());
        // Checked in this order: a refused certificate fails outright, a network error or 5xx
        // retries, 429 waits at least 1000 ms (a retry_after_ms of 0 becomes 1000), 2xx is sent,
        // and anything else, such as 404 or 3xx, fails.
        if (status.certificate_refused)
            finished(Result{Result::failed, 0, status.error});
        else if (status.network_error)
            finished(Result{Result::retry, 0, status.error});
        else if (status.http_status == 429)
            finished(Result{Result::rate_limited, qMax(1000, status.retry_after_ms), QStringLiteral("HTTP 429")});
        else if (status.http_status >= 500)
            finished(Result{Result::retry, 0, QStringLiteral("HTTP %1").arg(status.http_status)});
        else if (status.http_status >= 200 && status.http_status < 300)
            finished(Result{Result::sent, 0, {}});
        else
            finished(Result{Result::failed, 0, QStringLiteral("HTTP %1").arg(status.http_status)});
    });
}

}  // namespace rx42
