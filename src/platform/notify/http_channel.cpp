#include "platform/notify/http_channel.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace rx42 {

HttpChannel::HttpChannel(NotifyChannelKind kind, Tuning tuning, QObject* parent)
    : MessageChannel(kind, tuning, parent)
{
    network_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // Nothing of the channels is kept on disk.
    network_.setCookieJar(nullptr);
}

HttpChannel::~HttpChannel()
{
    cancel_transmission();
}

void HttpChannel::post(const QUrl& url, const QByteArray& body, const QByteArray& content_type,
                       std::function<void(QNetworkReply* reply)> handle_reply)
{
    QString why;
    const std::optional<QNetworkProxy> proxy =
        proxy_provider_ ? proxy_provider_(url, why) : std::optional<QNetworkProxy>(QNetworkProxy::NoProxy);
    if (!proxy) {
        // finished() must not run inside transmit().
        QTimer::singleShot(0, this, [this, why]() { finished(Result{Result::failed, 0, why}); });
        return;
    }
    network_.setProxy(*proxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, content_type);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("rx42"));
    request.setTransferTimeout(tuning().request_timeout_ms);
    // A redirect is an answer like any other: the request (with the token in its address) goes
    // nowhere else.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network_.post(request, body);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, handle_reply]() {
        reply->deleteLater();
        if (reply_ != reply)
            return;
        reply_.clear();
        handle_reply(reply);
    });
}

void HttpChannel::cancel_transmission()
{
    if (QNetworkReply* reply = reply_.data()) {
        reply_.clear();
        reply->abort();
    }
}

}  // namespace rx42
