/*
 * Acts as a loopback proxy for tests, speaking SOCKS4, SOCKS5 or plain HTTP proxying. Each
 * connection keeps its own stage, buffer and target in shared pointers held by its readyRead
 * handler. A SOCKS connection first passes the handshake, which records the destination, and then
 * every connection reads HTTP request heads. Each head is recorded. When credentials are required
 * and the Proxy-Authorization header does not match, the head gets a 407 and the connection stays
 * open. Otherwise the proxy serves a small page itself, without connecting to the target, and
 * closes.
 */
#include "loopback_proxy.h"

#include <QTcpSocket>

#include <memory>

namespace rx42::testing {

QByteArray LoopbackProxy::Request::header(const QByteArray& name) const
{
    // Returns the first header whose name matches case-insensitively, with its value trimmed;
    // empty when absent.
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

LoopbackProxy::LoopbackProxy(Kind kind, QObject* parent)
    : QTcpServer(parent)
    , kind_(kind)
{
}

bool LoopbackProxy::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QString LoopbackProxy::name() const
{
    return kind_ == socks4 ? QStringLiteral("socks4") : kind_ == socks5 ? QStringLiteral("socks5") : QStringLiteral("http");
}

void LoopbackProxy::require_credentials(const QByteArray& user, const QByteArray& password)
{
    // Stored as the Base64 of "user:password", e.g. "a" and "b" give "YTpi", so a check is one
    // comparison with "Basic " plus this value.
    credentials_ = (user + ':' + password).toBase64();
}

int LoopbackProxy::requests_for(const QString& part) const
{
    int count = 0;
    for (const Request& request : requests_)
        count += request.request_line.contains(part) ? 1 : 0;
    return count;
}

void LoopbackProxy::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // The SOCKS handshake first (stage 0: greeting or SOCKS4 request, 1: SOCKS5 request), then
    // HTTP requests (stage 2).
    auto stage = std::make_shared<int>(kind_ == http ? 2 : 0);
    auto buffer = std::make_shared<QByteArray>();
    auto target = std::make_shared<QString>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, stage, buffer, target]() {
        *buffer += socket->readAll();
        if (*stage == 0 && kind_ == socks4) {
            // A SOCKS4 request is version, command, two port bytes, four address bytes and a user
            // id ended by a zero byte, so the search starts at offset 8.
            const int end = buffer->indexOf('\0', 8);
            if (buffer->size() < 9 || end < 0)
                return;
            // The address comes from bytes 4 to 7 and the port big-endian from bytes 2 and 3: 0x1F
            // 0x90 gives 8080.
            const auto b = reinterpret_cast<const uchar*>(buffer->constData());
            *target = QStringLiteral("%1.%2.%3.%4:%5").arg(b[4]).arg(b[5]).arg(b[6]).arg(b[7]).arg((b[2] << 8) | b[3]);
            buffer->remove(0, end + 1);
            // Reply code 0x5A grants the request.
            socket->write(QByteArray("\x00\x5a\x00\x00\x00\x00\x00\x00", 8));
            *stage = 2;
        }
        if (*stage == 0 && kind_ == socks5) {
            // The greeting is version, method count n, then n methods; this waits for all 2 + n
            // bytes.
            if (buffer->size() < 2 || buffer->size() < 2 + uchar(buffer->at(1)))
                return;
            // The methods offered are not checked.
            buffer->remove(0, 2 + uchar(buffer->at(1)));
            socket->write(QByteArray("\x05\x00", 2));  // no login
            *stage = 1;
        }
        // Runs in the same call when the request arrived together with the greeting.
        if (*stage == 1) {
            if (buffer->size() < 5)
                return;
            const uchar type = uchar(buffer->at(3));
            // The request has four header bytes, then the address, then two port bytes. A name of
            // length n takes 5 + n + 2 bytes ("a.test" gives 13), IPv4 takes 10, and any other
            // type is read as IPv6 with 22.
            const int size = type == 3 ? 5 + uchar(buffer->at(4)) + 2 : type == 1 ? 10 : 22;
            if (buffer->size() < size)
                return;
            const auto b = reinterpret_cast<const uchar*>(buffer->constData());
            const int port = (b[size - 2] << 8) | b[size - 1];
            const QString host = type == 3 ? QString::fromLatin1(buffer->mid(5, b[4]))
                : type == 1                ? QStringLiteral("%1.%2.%3.%4").arg(b[4]).arg(b[5]).arg(b[6]).arg(b[7])
                                           : QStringLiteral("ipv6");
            *target = QStringLiteral("%1:%2").arg(host).arg(port);
            buffer->remove(0, size);
            // Success, with a zero IPv4 bound address and port.
            socket->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
            *stage = 2;
        }
        // Loops so that several heads already in the buffer are each recorded; a request body is
        // not read.
        while (*stage == 2) {
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            Request request;
            request.target = *target;
            request.head = buffer->left(end);
            request.request_line = QString::fromLatin1(request.head.left(request.head.indexOf('\r')));
            buffer->remove(0, end + 4);
            requests_.append(request);
            if (!credentials_.isEmpty() && request.header("Proxy-Authorization") != "Basic " + credentials_) {
                ++challenges_;
                const QByteArray body = "<html><title>proxy login</title></html>";
                socket->write("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"rx42 test\"\r\n"
                              "Content-Type: text/html\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                // A challenged request leaves the connection open, so the client can retry on it
                // with credentials.
                continue;
            }
            // Pages carry an image, so that a page load makes a request of its own too.
            const bool image = request.request_line.contains(QLatin1String("/image"));
            // An image request gets only a GIF header. Any other request gets a page titled with
            // the proxy kind that shows the request line.
            const QByteArray body = image ? QByteArray("GIF89a")
                                          : "<html><head><title>via " + name().toLatin1() + "</title></head><body>"
                    + request.request_line.toLatin1() + "<img src=\"/image\"></body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(image ? "image/gif" : "text/html")
                          + "\r\nCache-Control: no-store\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // One request is served with 200 per connection, and the answer says Connection:
            // close.
            socket->disconnectFromHost();
            return;
        }
    });
}

}  // namespace rx42::testing
