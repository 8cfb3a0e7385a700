#pragma once

#include "platform/notify/http_channel.h"

namespace rx42 {

// The webhook: an HTTP POST of the message's JSON body (webhook_body) to the address the user
// gives; any 2xx answer is delivered.
class WebhookChannel final : public HttpChannel {
    Q_OBJECT
public:
    explicit WebhookChannel(Tuning tuning = Tuning(), QObject* parent = nullptr);

    void set_url(const QString& url) { url_ = url.trimmed(); }
    bool configured() const override { return !url_.isEmpty(); }

protected:
    void transmit(const NotifyMessage& message) override;

private:
    QString url_;
};

}  // namespace rx42
