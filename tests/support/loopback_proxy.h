#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>

namespace rx42::testing {

// A proxy on loopback for browser tests that answers every request itself, so that a test can
// ask for a host name that is not loopback (Chromium never sends loopback through a proxy) and
// see the request arrive: an HTTP proxy (optionally asking for Basic credentials with 407), a
// SOCKS4 or a SOCKS5 proxy (no login). The page it answers is titled "via <kind>" and shows an
// image, "/image" of the same host.
class LoopbackProxy final : public QTcpServer {
public:
    enum Kind { http, socks4, socks5 };

    struct Request {
        QString target;        // SOCKS: "host:port" as asked for (SOCKS4: the address)
        QByteArray head;       // the HTTP request line and headers
        QString request_line;  // "GET http://rx42-test.example/ HTTP/1.1"

        QByteArray header(const QByteArray& name) const;  // the value of the first header so named
    };

    explicit LoopbackProxy(Kind kind, QObject* parent = nullptr);

    bool start();  // on 127.0.0.1, any free port
    Kind kind() const { return kind_; }
    QString name() const;  // "http", "socks4", "socks5"

    // An HTTP proxy that answers 407 until a request carries these credentials.
    void require_credentials(const QByteArray& user, const QByteArray& password);
    int challenges() const { return challenges_; }

    const QList<Request>& requests() const { return requests_; }
    // Requests whose line contains `part`.
    int requests_for(const QString& part) const;
    void clear() { requests_.clear(); challenges_ = 0; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Kind kind_;
    QByteArray credentials_;  // base64 of "user:password"; empty: none asked for
    int challenges_ = 0;
    QList<Request> requests_;
};

}  // namespace rx42::testing
