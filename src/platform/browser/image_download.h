#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QImage;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;

namespace rx42 {

// The download of one image: it is loaded by a hidden page of the browser's own profile, so the
// proxy, the cookies and the cache of the browser apply, and decoded by the browser, which knows
// every image format it shows. `finished` is called once, with the HTTP status (0 when the load
// failed before an answer) and the image (null when there is none or it has no pixels); the
// download then deletes itself. Deleting it earlier drops it without an answer.
class ImageDownload final : public QObject {
public:
    using Finished = std::function<void(const QString& url, int status, const QImage& image)>;

    ImageDownload(QWebEngineProfile* profile, const QString& url, Finished finished, QObject* parent);

private:
    void loading_changed(const QWebEngineLoadingInfo& info);
    void finish(int status, const QImage& image);

    QString url_;
    Finished finished_;
    QWebEnginePage* page_ = nullptr;
    bool done_ = false;
};

}  // namespace rx42
