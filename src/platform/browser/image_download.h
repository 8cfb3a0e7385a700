#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

namespace rx42 {

// The download of one image: it is loaded by a hidden page of the browser's own profile, so the
// proxy, the cookies and the cache of the browser apply, and decoded by the browser, which knows
// every image format it shows. `finished` is emitted once, with the HTTP status (0 when the load
// failed before an answer) and the image (null when there is none or it has no pixels); the
// download then deletes itself. Deleting it earlier drops it without an answer.
class ImageDownload final : public QObject {
    Q_OBJECT
public:
    ImageDownload(QWebEngineProfile* profile, const QString& url, QObject* parent);

signals:
    void finished(const QString& url, int status, const QImage& image);

private:
    void loading_changed(const QWebEngineLoadingInfo& info);
    void finish(int status, const QImage& image);

    QString url_;
    QWebEnginePage* page_ = nullptr;
    bool done_ = false;
};

}  // namespace rx42
