#include "platform/browser/image_download.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace rx42 {

namespace {

// Run in the image document once it has loaded, in a world of our own (the hidden page runs no
// script of the page): the browser shows an image on its own as a document of the image's type
// holding that one image. Its pixels are drawn into a canvas, which hands them over without
// loss as PNG. The image comes from the document's own origin, so the canvas may be read.
const char* const kReadImage = R"JS(
(function () {
  var type = document.contentType || '';
  var images = document.images;
  if (type.indexOf('image/') !== 0 || images.length !== 1)
    return JSON.stringify({image: false});
  var image = images[0];
  var width = image.naturalWidth, height = image.naturalHeight;
  if (!width || !height)
    return JSON.stringify({image: true, png: ''});
  var canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  canvas.getContext('2d').drawImage(image, 0, 0);
  return JSON.stringify({image: true, png: canvas.toDataURL('image/png')});
})()
)JS";

}  // namespace

ImageDownload::ImageDownload(QWebEngineProfile* profile, const QString& url, QObject* parent)
    : QObject(parent)
    , url_(url)
{
    page_ = new QWebEnginePage(profile, this);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    page_->setAudioMuted(true);
    connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) { loading_changed(info); });
    page_->load(QUrl(url));
}

void ImageDownload::loading_changed(const QWebEngineLoadingInfo& info)
{
    if (done_ || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    // The runtime reports the answer's status with every load that got one.
    const int status = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 0;
    if (info.status() != QWebEngineLoadingInfo::LoadSucceededStatus) {
        finish(status, QImage());
        return;
    }
    const QPointer<ImageDownload> self(this);
    page_->runJavaScript(QString::fromLatin1(kReadImage), QWebEngineScript::ApplicationWorld, [self, status](const QVariant& value) {
        if (!self)
            return;  // replaced by a newer download
        const QJsonObject answer = QJsonDocument::fromJson(value.toString().toUtf8()).object();
        // No image, or one without pixels: a null image.
        QImage image;
        const QString png = answer.value(QStringLiteral("png")).toString();
        const qsizetype comma = png.indexOf(QLatin1Char(','));
        if (answer.value(QStringLiteral("image")).toBool() && comma > 0)
            image = QImage::fromData(QByteArray::fromBase64(png.mid(comma + 1).toLatin1()), "PNG");
        self->finish(status, image);
    });
}

void ImageDownload::finish(int status, const QImage& image)
{
    if (done_)
        return;
    done_ = true;
    emit finished(url_, status, image);
    deleteLater();
}

}  // namespace rx42
