/*
 * Runs fake HTTP servers on loopback for tests: LoopbackHttpServer keeps the bytes of each
 * connection, cuts them into requests, records each in requests_ and passes it to the subclass's
 * handle with a callback that writes the reply if the socket still exists. FakeBotApi answers
 * paths under /bot<token>/. A sendMessage body is recorded unless a scripted answer or a stall
 * takes it, and getUpdates is held as a Poll until an update at or above its offset is added or
 * its timeout runs out. WebhookReceiver records the bodies it answers. Tests set scripts, stalls
 * and updates, then read the recorded lists.
 */
#include "fake_bot_api.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace rx42::testing {

QJsonObject HttpRequest::json() const
{
    // An empty or non-JSON body gives an empty object.
    return QJsonDocument::fromJson(body).object();
}

LoopbackHttpServer::LoopbackHttpServer(QObject* parent)
    : QTcpServer(parent)
{
    // The at_ms of each request is measured from construction.
    clock_.start();
}

bool LoopbackHttpServer::start()
{
    // Port 0 lets the system pick a free port; base() reads it back, so it is only meaningful
    // after start.
    return listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

void LoopbackHttpServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    // readyRead can fire before a whole request has arrived, so read_from keeps partial data
    // between calls.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { read_from(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void LoopbackHttpServer::read_from(QTcpSocket* socket)
{
    // One request at a time per connection; what has come so far is kept on the socket.
    QByteArray buffer = socket->property("rx42_buffer").toByteArray() + socket->readAll();
    // Loops so that several requests arriving in one read are each handled, in order.
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        const QByteArray head = buffer.left(end);
        qsizetype length = 0;
        for (const QByteArray& line : head.split('\n')) {
            // Matched case-insensitively; 15 is the length of "content-length:". Without the
            // header the body is taken as empty.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // Waits for the whole body: with the headers ending at offset 100 and Content-Length 20,
        // the request is complete once the buffer holds 124 bytes (100, plus 4 for the blank line,
        // plus 20).
        if (buffer.size() < end + 4 + length)
            break;
        HttpRequest request;
        request.head = head;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        // The request line is split on spaces: the method, then the target, from which the path
        // and query are parsed.
        const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
        request.method = parts.value(0);
        const QUrl target(QString::fromLatin1(parts.value(1)));
        request.path = target.path();
        request.query = QUrlQuery(target);
        request.at_ms = clock_.elapsed();
        request.wall_ms = QDateTime::currentMSecsSinceEpoch();
        // Recorded before handle runs, so requests() also lists requests that are never answered.
        requests_.append(request);
        // The answer may come after the client has closed and the socket has been deleted; the
        // QPointer turns such late answers into no-ops.
        QPointer<QTcpSocket> guarded(socket);
        handle(request, [guarded](const HttpAnswer& answer) {
            if (!guarded || answer.stall)
                return;
            // The reason phrase is a fixed placeholder; Content-Length comes from the body so the
            // client knows where the answer ends.
            QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\nContent-Type: application/json\r\n"
                               + answer.extra_headers + "Content-Length: " + QByteArray::number(answer.body.size())
                               + "\r\n\r\n" + answer.body;
            guarded->write(reply);
            guarded->flush();
        });
    }
    // Keeps any partial next request for the next readyRead.
    socket->setProperty("rx42_buffer", buffer);
}

// --- The fake Bot API ----------------------------------------------------------------------------

FakeBotApi::FakeBotApi(QString token, QObject* parent)
    : LoopbackHttpServer(parent)
    , token_(std::move(token))
{
}

HttpAnswer FakeBotApi::too_many_requests(int retry_after_seconds)
{
    // The seconds appear both in the description and in parameters.retry_after: 3 gives "retry
    // after 3" and "retry_after":3.
    return HttpAnswer{429,
                      QStringLiteral("{\"ok\":false,\"error_code\":429,\"description\":\"Too Many Requests: retry after "
                                     "%1\",\"parameters\":{\"retry_after\":%1}}")
                          .arg(retry_after_seconds)
                          .toUtf8(),
                      {}, false};
}

HttpAnswer FakeBotApi::server_error(int status)
{
    return HttpAnswer{status, "{\"ok\":false,\"description\":\"Bad Gateway\"}", {}, false};
}

QStringList FakeBotApi::texts() const
{
    QStringList texts;
    for (const QJsonObject& m : messages_)
        texts << m.value(QStringLiteral("text")).toString();
    return texts;
}

void FakeBotApi::add_update(QJsonObject update)
{
    // Ids grow from next_update_, so the first update gets 501.
    update.insert(QStringLiteral("update_id"), ++next_update_);
    updates_.append(update);
    // Releases any getUpdates already waiting for this update.
    answer_polls();
}

void FakeBotApi::add_message(const QString& chat, const QString& text, qint64 date)
{
    const QJsonObject chat_object{{QStringLiteral("id"), chat.toLongLong()}, {QStringLiteral("type"), QStringLiteral("private")}};
    // message_id reads next_update_ before add_update increments it, so the first message has
    // message_id 500 inside update 501. A date of 0 becomes the current time.
    const QJsonObject message{{QStringLiteral("message_id"), int(next_update_)},
                              {QStringLiteral("date"), date ? date : QDateTime::currentSecsSinceEpoch()},
                              {QStringLiteral("chat"), chat_object},
                              {QStringLiteral("from"), QJsonObject{{QStringLiteral("id"), chat.toLongLong()},
                                                                   {QStringLiteral("username"), QStringLiteral("owner")}}},
                              {QStringLiteral("text"), text}};
    add_update(QJsonObject{{QStringLiteral("message"), message}});
}

void FakeBotApi::add_callback(const QString& chat, const QString& data)
{
    // The message the button belongs to is dated an hour back. The callback id is "cb" plus the
    // counter before the increment, e.g. "cb500".
    const QJsonObject message{{QStringLiteral("message_id"), 1},
                              {QStringLiteral("date"), QDateTime::currentSecsSinceEpoch() - 3600},
                              {QStringLiteral("chat"), QJsonObject{{QStringLiteral("id"), chat.toLongLong()}}}};
    const QJsonObject callback{{QStringLiteral("id"), QStringLiteral("cb%1").arg(next_update_)},
                               {QStringLiteral("from"), QJsonObject{{QStringLiteral("id"), chat.toLongLong()}}},
                               {QStringLiteral("message"), message},
                               {QStringLiteral("data"), data}};
    add_update(QJsonObject{{QStringLiteral("callback_query"), callback}});
}

void FakeBotApi::answer_polls()
{
    for (const std::shared_ptr<Poll>& poll : std::as_const(polls_)) {
        if (poll->answered)
            continue;
        QJsonArray result;
        // Updates are never removed, so each poll gets every update at or above its offset,
        // including ones an earlier poll returned; offset 0 gets all.
        for (const QJsonObject& update : std::as_const(updates_)) {
            if (update.value(QStringLiteral("update_id")).toInteger() >= poll->offset)
                result.append(update);
        }
        // A poll with nothing to return stays open until a later update or its timer.
        if (result.isEmpty())
            continue;
        poll->answered = true;
        poll->respond(HttpAnswer{200, QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("result"), result}}).toJson(), {}, false});
    }
    // Answered polls are removed only after the loop, so the list is not changed while it is
    // walked.
    polls_.removeIf([](const std::shared_ptr<Poll>& poll) { return poll->answered; });
}

void FakeBotApi::handle(const HttpRequest& request, Respond respond)
{
    const QString prefix = QStringLiteral("/bot") + token_ + u'/';
    if (!request.path.startsWith(prefix)) {
        respond(HttpAnswer{401, "{\"ok\":false,\"error_code\":401,\"description\":\"Unauthorized\"}", {}, false});
        return;
    }
    const QString method = request.path.mid(prefix.size());
    if (method == QLatin1String("sendMessage")) {
        // Counted before scripts and stalls, so send_requests() includes requests never recorded
        // as messages.
        ++send_requests_;
        if (!scripted_.isEmpty()) {
            // Scripted answers come before the stall check, so they are still given while stalled.
            respond(scripted_.takeFirst());
            return;
        }
        // A stalled request is dropped without calling respond, and the client's connection stays
        // open with no answer.
        if (stalled_)
            return;
        messages_.append(request.json());
        message_times_.append(request.at_ms);
        message_wall_times_.append(request.wall_ms);
        respond(HttpAnswer{200, "{\"ok\":true,\"result\":{\"message_id\":1}}", {}, false});
    } else if (method == QLatin1String("getUpdates")) {
        ++update_requests_;
        if (conflict_) {
            respond(HttpAnswer{409, "{\"ok\":false,\"error_code\":409,\"description\":\"Conflict: terminated by other getUpdates request\"}", {}, false});
            return;
        }
        // polls_ and the timeout timer share the Poll. Its answered flag lets only whichever comes
        // first call respond.
        auto poll = std::make_shared<Poll>();
        poll->offset = request.query.queryItemValue(QStringLiteral("offset")).toLongLong();
        poll->respond = respond;
        polls_.append(poll);
        answer_polls();
        // A missing timeout reads as 0, so the timer fires on the next event-loop pass and an
        // empty poll is answered with an empty result.
        const int timeout_s = request.query.queryItemValue(QStringLiteral("timeout")).toInt();
        QTimer::singleShot(timeout_s * 1000, this, [poll]() {
            if (poll->answered)
                return;
            poll->answered = true;
            poll->respond(HttpAnswer{200, "{\"ok\":true,\"result\":[]}", {}, false});
        });
    } else if (method == QLatin1String("answerCallbackQuery")) {
        callback_answers_.append(request.json());
        respond(HttpAnswer{200, "{\"ok\":true,\"result\":true}", {}, false});
    } else {
        respond(HttpAnswer{404, "{\"ok\":false,\"error_code\":404,\"description\":\"Not Found\"}", {}, false});
    }
}

// --- The webhook receiver ------------------------------------------------------------------------

void WebhookReceiver::handle(const HttpRequest& request, Respond respond)
{
    // As with sendMessage, scripted answers come first, then the stall, and only answered bodies
    // are recorded. Any path is accepted.
    if (!scripted_.isEmpty()) {
        respond(scripted_.takeFirst());
        return;
    }
    if (stalled_)
        return;
    bodies_.append(request.json());
    respond(HttpAnswer{200, "ok", {}, false});
}

}  // namespace rx42::testing
