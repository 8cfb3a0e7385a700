/*
 * Serves one in-memory document under its own scheme. add_document keeps the bytes and type under
 * a new random key and returns "rx42doc:<key>"; requestStarted replies only to a request whose
 * path equals that latest key.
 */
#include "platform/browser/local_documents.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace rx42 {

void LocalDocumentHandler::register_scheme()
{
    // A scheme already registered is left as it is, so a second call does nothing.
    if (!QWebEngineUrlScheme::schemeByName(kScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(kScheme);
    // Like a "data:" address: no host, an opaque origin of its own, no access to local files.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl LocalDocumentHandler::add_document(const QByteArray& bytes, const QByteArray& content_type)
{
    quint32 words[4];
    // Four random 32-bit words give 16 bytes, 32 hex characters of key.
    QRandomGenerator::system()->fillRange(words);
    // A new key makes every earlier address fail with UrlNotFound.
    key_ = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
    bytes_ = bytes;
    content_type_ = content_type;
    return QUrl(QStringLiteral("%1:%2").arg(QLatin1String(kScheme), key_));
}

void LocalDocumentHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    // An empty key means no document has been added yet.
    if (key_.isEmpty() || job->requestUrl().path() != key_) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is a child of the job and goes with it.
    auto* body = new QBuffer(job);
    body->setData(bytes_);  // shared, not copied
    job->reply(content_type_, body);
}

}  // namespace rx42
