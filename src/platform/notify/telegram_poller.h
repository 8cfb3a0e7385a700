#pragma once

#include "core/notify/remote_control.h"
#include "platform/notify/notify_network.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

namespace rx42 {

// Long polling of the Bot API's getUpdates for the remote commands. The first request takes
// whatever waits without waiting (timeout 0) and drops it: updates sent before the program
// started are never obeyed; later updates dated before the start are dropped too. A 409 (another
// program polls with the same token) is reported once and polling stops; a 401/404 (a wrong token)
// likewise. Network errors and 5xx are tried again after a pause.
struct TelegramPollerTuning {
    int long_poll_seconds = 25;  // the server holds a request this long when nothing comes
    int retry_ms = 5000;
};

class TelegramPoller final : public QObject {
    Q_OBJECT
public:
    using Tuning = TelegramPollerTuning;

    explicit TelegramPoller(Tuning tuning = Tuning(), QObject* parent = nullptr);
    ~TelegramPoller() override;

    void set_target(const QString& api, const QString& token);
    void set_proxy_provider(NotifyProxyProvider provider) { proxy_provider_ = std::move(provider); }
    // Starts polling; updates dated before `since` (seconds since 1970) are dropped. Started
    // again, it goes on after the last update it read.
    void start(qint64 since = QDateTime::currentSecsSinceEpoch());
    void stop();
    bool polling() const { return running_; }

    // Answers a pressed inline button (the client stops its spinner); nothing comes back.
    void answer_callback(const QString& callback_id, const QString& text);

signals:
    void update_received(const rx42::RemoteUpdate& update);
    // A protocol line: a stop (409, a wrong token), a failure reported once until polling works.
    void problem(const QString& line);

private:
    void request();
    void handle(QNetworkReply* reply);
    QUrl method_url(const QString& method) const;
    bool apply_proxy(const QUrl& url);

    Tuning tuning_;
    QNetworkAccessManager network_;
    NotifyProxyProvider proxy_provider_;
    QString api_;
    QString token_;
    qint64 since_ = 0;
    qint64 offset_ = 0;
    bool running_ = false;
    bool drained_ = false;
    bool failure_reported_ = false;
    QPointer<QNetworkReply> reply_;
    QTimer retry_;
};

}  // namespace rx42
