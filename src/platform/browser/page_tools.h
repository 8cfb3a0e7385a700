#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

class QByteArray;
class QImage;
class QWebEnginePage;
class QWebEngineProfile;

namespace rx42 {

class ImageDownload;
class LocalDocumentHandler;

// The single-shot tools a browser component offers its tools menu and context menu, each on the
// page it is given: zoom steps, documents from memory, host resolution, the image download, the
// PDF, the preferences file and the navigation history. Each answer comes through the callback
// of its call, on the window thread; nothing comes once the tools are gone.
class PageTools final : public QObject {
public:
    explicit PageTools(QObject* parent = nullptr);
    ~PageTools() override;

    // Zoom steps: 16 percentages; the tools keep the current step, 6 (100 %) at first. Up and
    // down stay within the steps; each then sets the page's zoom to the percentage of the step.
    static constexpr std::array<int, 16> kZoomSteps{25, 33, 50, 67, 75, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500};
    static constexpr int kDefaultZoomStep = 6;
    int zoom_step() const { return zoom_step_; }
    void inc_zoom_step(QWebEnginePage& page);
    void dec_zoom_step(QWebEnginePage& page);
    void reset_zoom_step(QWebEnginePage& page);

    // Loads `bytes` into the page's main frame as a document of `mime_type` in `charset`: as a
    // "data:" address (base64) while the address fits the runtime's limit of 2 MiB, otherwise
    // from `documents` (the runtime's local document scheme) with the same type. Nothing happens
    // for an empty block.
    static void load_data(QWebEnginePage& page, LocalDocumentHandler* documents, const QByteArray& bytes,
                          const QString& mime_type, const QString& charset);

    // The host of `url` (a bare host name is taken as a web address), resolved: 0 and the
    // addresses, or the runtime's error code (-105 name not resolved, -300 invalid address) and
    // none. An invalid address is answered at once.
    using HostResolved = std::function<void(int result, const QStringList& addresses)>;
    void resolve_host(const QString& url, HostResolved done);

    // Downloads the image at `url` through `profile` (ImageDownload). A newer download replaces
    // one still running, which then never answers.
    using ImageFinished = std::function<void(const QString& url, int status, const QImage& image)>;
    void download_image(QWebEngineProfile* profile, const QString& url, ImageFinished done);

    // Prints the page to a PDF file, replacing it as one step (an existing file stays whole when
    // printing or writing fails).
    void print_to_pdf(QWebEnginePage& page, const QString& file_path, std::function<void(bool ok)> done);

    // Writes `text` to `file_path` (atomically) after the events now due, as the runtime's own
    // asynchronous save does.
    void write_later(const QString& file_path, const QString& text, std::function<void(bool ok)> done);

    // The page's navigation history (or only its current entry), oldest first.
    struct NavigationEntry {
        QString url;
        bool current = false;
        int index = 0;
    };
    static QVector<NavigationEntry> navigation_entries(QWebEnginePage& page, bool current_only);

private:
    void set_zoom_step(QWebEnginePage& page, int step);

    int zoom_step_ = kDefaultZoomStep;
    // The image download under way (it deletes itself once it has answered).
    QPointer<ImageDownload> image_download_;
};

}  // namespace rx42
