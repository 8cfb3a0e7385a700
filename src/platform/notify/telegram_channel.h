#pragma once

#include "platform/notify/http_channel.h"

namespace rx42 {

// Telegram: the Bot API's sendMessage to one chat, at most one message a second (the API's limit
// for one chat). A purchase waiting to be paid gets an inline button "Оплачено" (callback data
// "paid:<id>"). The token lives in this object's memory only; every error text has it cut out.
class TelegramChannel final : public HttpChannel {
    Q_OBJECT
public:
    static Tuning default_tuning();

    explicit TelegramChannel(Tuning tuning = default_tuning(), QObject* parent = nullptr);

    // api: the API's base address (https://api.telegram.org); chat: the chat id.
    void set_target(const QString& api, const QString& chat, const QString& token);
    bool configured() const override;
    const QString& api() const { return api_; }

    // The method's address: <api>/bot<token>/<method>.
    QUrl method_url(const QString& method) const;

protected:
    void transmit(const NotifyMessage& message) override;

private:
    QString api_;
    QString chat_;
    QString token_;
};

}  // namespace rx42
