/*
 * Serves pages set by tests from loopback, over HTTP, or over HTTPS once a certificate and key are
 * given to start. Each connection gets one answer. serve gathers bytes until the headers end,
 * counts the request and stores its head by path, then builds the answer from pages_ and
 * statuses_. It writes that answer after the page's delay and closes the connection. Pages may be
 * set before or after start, since each request reads pages_ when it arrives.
 */
#include "fixture_server.h"

#include <QTemporaryDir>

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>

namespace rx42::testing {

FixtureServer::FixtureServer(QObject* parent)
    : QTcpServer(parent)
{
}

bool FixtureServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

bool FixtureServer::start(const QSslCertificate& certificate, const QSslKey& key)
{
    certificate_ = certificate;
    key_ = key;
    // The certificate is stored before listening, so no connection is accepted over plain HTTP.
    return listen(QHostAddress::LocalHost, 0);
}

FixtureServer::SecureStart FixtureServer::start_self_signed()
{
    // The temporary folder and its files are deleted on return; by then the certificate and key
    // are already held in memory.
    QTemporaryDir folder;
    QSslCertificate certificate;
    QSslKey key;
    if (!folder.isValid() || !make_certificate(folder.path(), certificate, key))
        return SecureStart::no_certificate;
    return start(certificate, key) ? SecureStart::started : SecureStart::not_listening;
}

QUrl FixtureServer::url(const QString& path) const
{
    // The scheme follows whether a certificate was set, matching what incomingConnection speaks.
    const QString scheme = certificate_.isNull() ? QStringLiteral("http") : QStringLiteral("https");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(serverPort()).arg(path));
}

void FixtureServer::set_page(const QString& path, const QByteArray& body, const QByteArray& content_type, int delay_ms)
{
    pages_.insert(path, Page{body, content_type, delay_ms});
}

quint16 FixtureServer::refused_port()
{
    QTcpServer probe;
    // The port was free when chosen and is closed again on return, so nothing listens on it unless
    // something else takes it meanwhile.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

bool FixtureServer::make_certificate(const QString& folder, QSslCertificate& certificate, QSslKey& key)
{
    const QString cert_path = folder + QStringLiteral("/cert.pem");
    const QString key_path = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    // -nodes leaves the key unencrypted, so QSslKey can read it without a passphrase. The
    // certificate is valid for two days and named for 127.0.0.1.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), key_path, QStringLiteral("-out"), cert_path});
    // Gives up after 30 seconds or on a nonzero exit code.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return false;
    QFile cert_file(cert_path);
    QFile key_file(key_path);
    if (!cert_file.open(QIODevice::ReadOnly) || !key_file.open(QIODevice::ReadOnly))
        return false;
    certificate = QSslCertificate(&cert_file, QSsl::Pem);
    key = QSslKey(&key_file, QSsl::Rsa, QSsl::Pem);
    return !certificate.isNull() && !key.isNull();
}

void FixtureServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket* socket = nullptr;
    if (certificate_.isNull()) {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    } else {
        auto* secure = new QSslSocket(this);
        secure->setSocketDescriptor(descriptor);
        secure->setLocalCertificate(certificate_);
        secure->setPrivateKey(key_);
        // A TLS error on the server side ends the connection.
        connect(secure, &QSslSocket::sslErrors, secure, [secure]() { secure->abort(); });
        secure->startServerEncryption();
        socket = secure;
    }
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { serve(socket); });
}

void FixtureServer::serve(QTcpSocket* socket)
{
    QByteArray request = socket->property("rx42_request").toByteArray() + socket->readAll();
    socket->setProperty("rx42_request", request);
    // Waits for the end of the headers; a request body is not read. The answered flag keeps a
    // second request on the same connection from being served.
    if (!request.contains("\r\n\r\n") || socket->property("rx42_answered").toBool())
        return;
    socket->setProperty("rx42_answered", true);
    const QString target = QString::fromLatin1(request.split(' ').value(1));
    const QString path = QUrl(target).path();
    // Counted and stored before the page lookup, so requests for unknown paths are counted too.
    requests_[path] += 1;
    last_requests_.insert(path, request.left(request.indexOf("\r\n\r\n")));
    const auto it = pages_.constFind(path);
    QByteArray answer;
    if (it == pages_.constEnd()) {
        answer = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
    } else {
        // A status set for a path applies only once a page is set for it; unknown paths get the
        // fixed 404.
        const int status = statuses_.value(path, 200);
        answer = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Status")
            + "\r\nContent-Type: " + it->content_type + "\r\nContent-Length: "
            + QByteArray::number(it->body.size()) + "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + it->body;
    }
    const int delay = it == pages_.constEnd() ? 0 : it->delay_ms;
    QPointer<QTcpSocket> guarded(socket);
    // The QPointer covers a client that closes during the delay. disconnectFromHost lets the
    // written answer go out first, matching Connection: close.
    QTimer::singleShot(delay, this, [guarded, answer]() {
        if (!guarded)
            return;
        guarded->write(answer);
        guarded->disconnectFromHost();
    });
}

}  // namespace rx42::testing
