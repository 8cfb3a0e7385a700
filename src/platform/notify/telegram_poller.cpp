/*
 * Long-polls getUpdates. request() builds the URL with offset and timeout, picks the proxy and
 * sends one GET. handle() either stops for good, arms the single-shot retry_ timer (which calls
 * request() again), or turns each update into a RemoteUpdate for update_received and then calls
 * request(). offset_ moves past every update seen, so the server does not send it again. drained_
 * marks that the first zero-timeout batch has been discarded. reply_ is the one request in flight,
 * and stop() clears it so its finished handler does nothing. answer_callback uses the same network
 * manager outside the loop.
 */
#include "platform/notify/telegram_poller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QUrlQuery>

namespace rx42 {

TelegramPoller::TelegramPoller(Tuning tuning, QObject* parent)
    : QObject(parent)
    , tuning_(tuning)
{
    // Registering RemoteUpdate lets update_received travel over queued connections.
    qRegisterMetaType<RemoteUpdate>();
    // Direct and without cookies until a request sets the provider's proxy.
    network_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    network_.setCookieJar(nullptr);
    retry_.setSingleShot(true);
    retry_.setTimerType(Qt::PreciseTimer);
    connect(&retry_, &QTimer::timeout, this, &TelegramPoller::request);
}

TelegramPoller::~TelegramPoller()
{
    stop();
}

void TelegramPoller::set_target(const QString& api, const QString& token)
{
    api_ = api.trimmed();
    while (api_.endsWith(u'/'))
        api_.chop(1);
    token_ = token.trimmed();
}

QUrl TelegramPoller::method_url(const QString& method) const
{
    return QUrl(api_ + QStringLiteral("/bot") + token_ + u'/' + method);
}

void TelegramPoller::start(qint64 since)
{
    // Does nothing when already polling or when the API base or token is missing.
    if (running_ || api_.isEmpty() || token_.isEmpty())
        return;
    since_ = since;
    running_ = true;
    // Only the first request of all drops what waits: later ones go on from the last update read.
    drained_ = offset_ != 0;
    failure_reported_ = false;
    request();
}

void TelegramPoller::stop()
{
    running_ = false;
    retry_.stop();
    // reply_ is cleared before abort(), so when the reply's finished handler runs it finds reply_
    // no longer equal and skips handle().
    if (QNetworkReply* reply = reply_.data()) {
        reply_.clear();
        reply->abort();
    }
}

bool TelegramPoller::apply_proxy(const QUrl& url)
{
    QString why;
    const std::optional<QNetworkProxy> proxy =
        proxy_provider_ ? proxy_provider_(url, why) : std::optional<QNetworkProxy>(QNetworkProxy::NoProxy);
    // A proxy the provider refuses is reported and polling stops; no retry is armed.
    if (!proxy) {
        emit problem(QStringLiteral("Команды из Telegram не принимаются: %1").arg(why));
        stop();
        return false;
    }
    network_.setProxy(*proxy);
    return true;
}

void TelegramPoller::request()
{
    if (!running_)
        return;
    QUrl url = method_url(QStringLiteral("getUpdates"));
    QUrlQuery query;
    // No offset is sent until an update has been read.
    if (offset_ != 0)
        query.addQueryItem(QStringLiteral("offset"), QString::number(offset_));
    // The first batch uses timeout 0; every later request waits up to long_poll_seconds (25 by
    // default).
    query.addQueryItem(QStringLiteral("timeout"), QString::number(drained_ ? tuning_.long_poll_seconds : 0));
    query.addQueryItem(QStringLiteral("allowed_updates"), QStringLiteral("[\"message\",\"callback_query\"]"));
    url.setQuery(query);
    if (!apply_proxy(url))
        return;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("rx42"));
    // The transfer timeout runs 10 s past the server's hold, 25 s giving 35000 ms, so a held
    // request is not cut off while it waits.
    request.setTransferTimeout((tuning_.long_poll_seconds + 10) * 1000);
    QNetworkReply* reply = network_.get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        reply->deleteLater();
        if (reply_ != reply)
            return;
        reply_.clear();
        handle(reply);
    });
}

void TelegramPoller::handle(QNetworkReply* reply)
{
    const ReplyStatus status = reply_status(reply, token_);
    const QJsonObject answer = QJsonDocument::fromJson(reply->isOpen() ? reply->readAll() : QByteArray()).object();
    // These three statuses end polling: a 409 (another program polls with this token), or a 401 or
    // 404 (the token is not accepted).
    if (status.http_status == 409 || status.http_status == 401 || status.http_status == 404) {
        const QString why = status.http_status == 409
                                ? QStringLiteral("этот бот уже опрашивает другая программа (HTTP 409)")
                                : QStringLiteral("токен бота не принят (HTTP %1)").arg(status.http_status);
        emit problem(QStringLiteral("Команды из Telegram больше не принимаются: %1").arg(why));
        stop();
        return;
    }
    // Any other failure (a network error, a status other than 200, or ok not true) is retried. It
    // is reported only once, until a good answer resets failure_reported_.
    if (status.network_error || status.http_status != 200 || !answer.value(QStringLiteral("ok")).toBool(false)) {
        if (!failure_reported_) {
            failure_reported_ = true;
            emit problem(QStringLiteral("Команды из Telegram не читаются (%1), повторяем")
                             .arg(status.network_error ? status.error : QStringLiteral("HTTP %1").arg(status.http_status)));
        }
        int wait = tuning_.retry_ms;
        // On a 429, the longer wait wins: retry_ms 5000 with retry_after 30 gives 30000. A missing
        // retry_after gives -1000, so 5000 stays.
        if (status.http_status == 429) {
            const int seconds = answer.value(QStringLiteral("parameters")).toObject().value(QStringLiteral("retry_after")).toInt(-1);
            wait = qMax(wait, seconds * 1000);
        }
        retry_.start(wait);
        return;
    }
    failure_reported_ = false;
    // The first good batch after a fresh start is stale. Its updates still move offset_, so the
    // next request acknowledges them to the server.
    const bool stale_batch = !drained_;
    drained_ = true;
    for (const QJsonValue& value : answer.value(QStringLiteral("result")).toArray()) {
        const QJsonObject update = value.toObject();
        const qint64 id = update.value(QStringLiteral("update_id")).toInteger();
        // qMax keeps offset_ from ever moving back.
        offset_ = qMax(offset_, id + 1);
        if (stale_batch)
            continue;  // sent before the program started
        RemoteUpdate remote;
        remote.update_id = id;
        QJsonObject message = update.value(QStringLiteral("message")).toObject();
        const QJsonObject callback = update.value(QStringLiteral("callback_query")).toObject();
        // For a pressed button, the message is the one carrying the button. Text stays empty, and
        // the sender is named by username, or by numeric id without one.
        if (!callback.isEmpty()) {
            remote.callback_id = callback.value(QStringLiteral("id")).toString();
            remote.callback_data = callback.value(QStringLiteral("data")).toString();
            message = callback.value(QStringLiteral("message")).toObject();
            const QJsonObject from = callback.value(QStringLiteral("from")).toObject();
            remote.from = from.value(QStringLiteral("username")).toString(
                QString::number(from.value(QStringLiteral("id")).toInteger()));
        } else {
            // Only plain messages are checked against since_; callbacks are not.
            if (message.value(QStringLiteral("date")).toInteger() < since_)
                continue;  // dated before the program started
            remote.text = message.value(QStringLiteral("text")).toString();
            const QJsonObject from = message.value(QStringLiteral("from")).toObject();
            remote.from = from.value(QStringLiteral("username")).toString(
                QString::number(from.value(QStringLiteral("id")).toInteger()));
        }
        // Chat ids go past 32 bits (a supergroup's: -100...), as whole numbers.
        remote.chat = QString::number(message.value(QStringLiteral("chat")).toObject().value(QStringLiteral("id")).toInteger());
        // Updates with neither text nor callback data are skipped, but offset_ has already moved
        // past them.
        if (remote.text.isEmpty() && remote.callback_data.isEmpty())
            continue;
        emit update_received(remote);
        // A receiver may call stop() from the signal. Then the batch's remaining updates are
        // neither emitted nor counted in offset_, and no new request goes out.
        if (!running_)
            return;
    }
    // After a good batch the next poll goes out at once.
    request();
}

void TelegramPoller::answer_callback(const QString& callback_id, const QString& text)
{
    if (callback_id.isEmpty() || api_.isEmpty() || token_.isEmpty())
        return;
    const QUrl url = method_url(QStringLiteral("answerCallbackQuery"));
    QString why;
    const std::optional<QNetworkProxy> proxy =
        proxy_provider_ ? proxy_provider_(url, why) : std::optional<QNetworkProxy>(QNetworkProxy::NoProxy);
    // When the provider refuses, the answer is silently not sent.
    if (!proxy)
        return;
    network_.setProxy(*proxy);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setTransferTimeout(15000);
    // The text is cut to 190 characters. The reply is deleted when finished, without being read.
    const QJsonObject body{{QStringLiteral("callback_query_id"), callback_id}, {QStringLiteral("text"), text.left(190)}};
    QNetworkReply* reply = network_.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

}  // namespace rx42
