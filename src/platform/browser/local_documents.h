#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace rx42 {

// Documents the browser component loads from memory that a "data:" address cannot carry: the
// runtime refuses addresses longer than 2 MiB and then shows nothing at all. The scheme
// "rx42doc" serves such a document with the type it was given, so a large file opened as HTML
// or as PDF shows as it would through a "data:" address. Only the latest document is kept (a
// reload still finds it); adding another releases it.
class LocalDocumentHandler final : public QWebEngineUrlSchemeHandler {
public:
    static constexpr const char* kScheme = "rx42doc";

    // Registers the scheme; must run before the first profile is created.
    static void register_scheme();

    // Keeps `bytes` to be served as `content_type` (e.g. "text/html;charset=utf-8"); returns its
    // address (unguessable).
    QUrl add_document(const QByteArray& bytes, const QByteArray& content_type);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString key_;
    QByteArray bytes_;
    QByteArray content_type_;
};

}  // namespace rx42
