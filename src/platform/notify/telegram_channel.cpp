/*
 * Sends each NotifyMessage as one Bot API sendMessage POST through HttpChannel::post, then maps
 * the reply onto a Result handed to finished(). set_target must give the API base, chat and token
 * before configured() is true. The token appears only in the method address, and the reply handler
 * masks it in every text it passes on.
 */
#include "platform/notify/telegram_channel.h"

#include "core/notify/remote_control.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

namespace rx42 {

MessageChannel::Tuning TelegramChannel::default_tuning()
{
    Tuning tuning;
    // One message a second; every other tuning field keeps its default.
    tuning.pace_ms = 1000;
    return tuning;
}

TelegramChannel::TelegramChannel(Tuning tuning, QObject* parent)
    : HttpChannel(NotifyChannelKind::telegram, tuning, parent)
{
}

void TelegramChannel::set_target(const QString& api, const QString& chat, const QString& token)
{
    api_ = api.trimmed();
    while (api_.endsWith(u'/'))
        api_.chop(1);
    chat_ = chat.trimmed();
    token_ = token.trimmed();
}

bool TelegramChannel::configured() const
{
    return !api_.isEmpty() && !chat_.isEmpty() && !token_.isEmpty();
}

QUrl TelegramChannel::method_url(const QString& method) const
{
    return QUrl(api_ + QStringLiteral("/bot") + token_ + u'/' + method);
}

void TelegramChannel::transmit(const NotifyMessage& message)
{
    QJsonObject body;
    body.insert(QStringLiteral("chat_id"), chat_);
    body.insert(QStringLiteral("text"), message.text);
    body.insert(QStringLiteral("disable_notification"), message.silent);
    // Only a positive purchase id gets the inline keyboard: one row with one button, whose
    // callback data comes from RemoteControl.
    if (message.purchase_id > 0) {
        const QJsonObject button{{QStringLiteral("text"), QStringLiteral("Оплачено")},
                                 {QStringLiteral("callback_data"), RemoteControl::callback_data_for(message.purchase_id)}};
        body.insert(QStringLiteral("reply_markup"),
                    QJsonObject{{QStringLiteral("inline_keyboard"), QJsonArray{QJsonArray{button}}}});
    }
    // The token is copied, so the handler masks the token this request was sent with, even if
    // set_target changes it before the reply comes.
    const QString token = token_;
    post(method_url(QStringLiteral("sendMessage")), QJsonDocument(body).toJson(QJsonDocument::Compact),
         "application/json", [this, token](QNetworkReply* reply) {
             const ReplyStatus status = reply_status(reply, token);
             // The body is read only while the reply is open. Anything that is not a JSON object
             // gives an empty object, so every lookup below falls back to its default.
             const QJsonObject answer = QJsonDocument::fromJson(reply->isOpen() ? reply->readAll() : QByteArray()).object();
             const QString description = without_secret(answer.value(QStringLiteral("description")).toString(), token);
             // The order matters. A refused certificate fails for good; a network error is
             // retried; 429 is rate limited; 5xx is retried; and only an "ok" 2xx counts as sent.
             if (status.certificate_refused)
                 finished(Result{Result::failed, 0, status.error});
             else if (status.network_error) {
                 finished(Result{Result::retry, 0, status.error});
             } else if (status.http_status == 429) {
                 // The body's retry_after wins. Without it, the header's value is used, but never
                 // below 1000 ms, so no header (-1) gives 1000.
                 const int seconds = answer.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("retry_after")).toInt(-1);
                 finished(Result{Result::rate_limited,
                                 seconds >= 0 ? seconds * 1000 : qMax(1000, status.retry_after_ms), QStringLiteral("HTTP 429")});
             } else if (status.http_status >= 500) {
                 finished(Result{Result::retry, 0, QStringLiteral("HTTP %1").arg(status.http_status)});
             } else if (status.http_status >= 200 && status.http_status < 300
                        && answer.value(QStringLiteral("ok")).toBool(false)) {
                 finished(Result{Result::sent, 0, {}});
             } else {
                 // Any other answer, including a 2xx whose ok is false, fails with its status and
                 // the masked description.
                 QString detail = QStringLiteral("HTTP %1").arg(status.http_status);
                 if (!description.isEmpty())
                     detail += QStringLiteral(": ") + description;
                 finished(Result{Result::failed, 0, detail});
             }
         });
}

}  // namespace rx42
