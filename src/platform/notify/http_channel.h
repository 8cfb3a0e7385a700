#pragma once

#include "core/notify/message_channel.h"
#include "platform/notify/notify_network.h"

#include <QNetworkAccessManager>
#include <QPointer>

class QNetworkReply;

namespace rx42 {

// A channel over HTTP(S) through Qt Network: one POST per message, with the request timeout of
// its tuning, the proxy of its provider, certificates checked (Qt's defaults; no error ignored).
class HttpChannel : public MessageChannel {
    Q_OBJECT
public:
    HttpChannel(NotifyChannelKind kind, Tuning tuning, QObject* parent = nullptr);
    ~HttpChannel() override;

    // Empty: direct.
    void set_proxy_provider(NotifyProxyProvider provider) { proxy_provider_ = std::move(provider); }

protected:
    // POSTs `body` to `url` (no redirect followed); `handle_reply` is called with the finished
    // reply (never for an abandoned one).
    void post(const QUrl& url, const QByteArray& body, const QByteArray& content_type,
              std::function<void(QNetworkReply* reply)> handle_reply);
    void cancel_transmission() override;
    QNetworkAccessManager& network() { return network_; }

private:
    QNetworkAccessManager network_;
    NotifyProxyProvider proxy_provider_;
    QPointer<QNetworkReply> reply_;
};

}  // namespace rx42
