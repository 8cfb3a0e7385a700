#pragma once

// Loopback HTTP servers for the notification tests: a small HTTP/1.1 server whose answers may
// come later or never (a stalled server), a fake Telegram Bot API on it (sendMessage, long-polled
// getUpdates, answerCallbackQuery; scripted 429 with retry_after, 409, 5xx, stalls) and a webhook
// receiver.

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

class QTcpSocket;

namespace rx42::testing {

struct HttpRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    QByteArray head;  // request line and headers
    QByteArray body;
    qint64 at_ms = 0;  // on the server's clock (LoopbackHttpServer::elapsed_ms)
    qint64 wall_ms = 0;  // the system's clock, milliseconds since 1970
    QJsonObject json() const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray extra_headers;  // "Name: value\r\n" lines
    bool stall = false;        // never answered (the socket stays open)
};

class LoopbackHttpServer : public QTcpServer {
public:
    using Respond = std::function<void(const HttpAnswer&)>;

    explicit LoopbackHttpServer(QObject* parent = nullptr);
    bool start();  // 127.0.0.1, any free port
    QString base() const;  // "http://127.0.0.1:<port>"
    qint64 elapsed_ms() const { return clock_.elapsed(); }
    const QList<HttpRequest>& requests() const { return requests_; }

protected:
    // Answers now or later through `respond` (at most once).
    virtual void handle(const HttpRequest& request, Respond respond) = 0;
    void incomingConnection(qintptr descriptor) override;

private:
    void read_from(QTcpSocket* socket);

    QElapsedTimer clock_;
    QList<HttpRequest> requests_;
};

class FakeBotApi final : public LoopbackHttpServer {
public:
    explicit FakeBotApi(QString token, QObject* parent = nullptr);

    // The answers the next sendMessage requests get, in order, before the usual {"ok":true}.
    void script_send(const HttpAnswer& answer) { scripted_.append(answer); }
    static HttpAnswer too_many_requests(int retry_after_seconds);
    static HttpAnswer server_error(int status = 502);
    // Every sendMessage from now on is held without an answer.
    void set_stalled(bool stalled) { stalled_ = stalled; }
    // getUpdates answers 409 (another program polls with this token).
    void set_conflict(bool conflict) { conflict_ = conflict; }

    // An update waiting for getUpdates; `date` in seconds since 1970 (0: now).
    void add_message(const QString& chat, const QString& text, qint64 date = 0);
    void add_callback(const QString& chat, const QString& data);

    // The sendMessage bodies that were answered ok, with the server's time of each.
    const QList<QJsonObject>& messages() const { return messages_; }
    const QList<qint64>& message_times() const { return message_times_; }
    const QList<qint64>& message_wall_times() const { return message_wall_times_; }
    QStringList texts() const;
    int send_requests() const { return send_requests_; }
    int update_requests() const { return update_requests_; }
    const QList<QJsonObject>& callback_answers() const { return callback_answers_; }

protected:
    void handle(const HttpRequest& request, Respond respond) override;

private:
    void add_update(QJsonObject update);
    void answer_polls();

    QString token_;
    QList<HttpAnswer> scripted_;
    bool stalled_ = false;
    bool conflict_ = false;
    qint64 next_update_ = 500;
    QList<QJsonObject> updates_;
    struct Poll {
        qint64 offset = 0;
        Respond respond;
        bool answered = false;
    };
    QList<std::shared_ptr<Poll>> polls_;
    QList<QJsonObject> messages_;
    QList<qint64> message_times_;
    QList<qint64> message_wall_times_;
    QList<QJsonObject> callback_answers_;
    int send_requests_ = 0;
    int update_requests_ = 0;
};

class WebhookReceiver final : public LoopbackHttpServer {
public:
    using LoopbackHttpServer::LoopbackHttpServer;
    QUrl url() const { return QUrl(base() + QStringLiteral("/hook")); }
    void script(const HttpAnswer& answer) { scripted_.append(answer); }
    void set_stalled(bool stalled) { stalled_ = stalled; }
    const QList<QJsonObject>& bodies() const { return bodies_; }

protected:
    void handle(const HttpRequest& request, Respond respond) override;

private:
    QList<HttpAnswer> scripted_;
    bool stalled_ = false;
    QList<QJsonObject> bodies_;
};

}  // namespace rx42::testing
