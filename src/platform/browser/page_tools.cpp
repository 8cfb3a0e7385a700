#include "platform/browser/page_tools.h"

#include "core/common/atomic_file.h"
#include "platform/browser/image_download.h"
#include "platform/browser/local_documents.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPageLayout>
#include <QPointer>
#include <QMetaObject>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>

namespace rx42 {

namespace {

// The runtime's network errors reported by resolve_host.
constexpr int kErrNameNotResolved = -105;
constexpr int kErrInvalidUrl = -300;

// The longest address the runtime takes (its url::kMaxURLChars); a longer "data:" address is
// dropped without a word.
constexpr qsizetype kMaxUrlChars = 2 * 1024 * 1024;

}  // namespace

PageTools::PageTools(QObject* parent)
    : QObject(parent)
{
}

PageTools::~PageTools() = default;

// --- Zoom steps -------------------------------------------------------------------------------

void PageTools::set_zoom_step(QWebEnginePage& page, int step)
{
    zoom_step_ = step;
    page.setZoomFactor(kZoomSteps[size_t(zoom_step_)] / 100.0);
}

void PageTools::inc_zoom_step(QWebEnginePage& page)
{
    set_zoom_step(page, qMin(zoom_step_ + 1, int(kZoomSteps.size()) - 1));
}

void PageTools::dec_zoom_step(QWebEnginePage& page)
{
    set_zoom_step(page, qMax(zoom_step_ - 1, 0));
}

void PageTools::reset_zoom_step(QWebEnginePage& page)
{
    set_zoom_step(page, kDefaultZoomStep);
}

// --- Documents from memory ---------------------------------------------------------------------

void PageTools::load_data(QWebEnginePage& page, LocalDocumentHandler* documents, const QByteArray& bytes,
                          const QString& mime_type, const QString& charset)
{
    if (bytes.isEmpty())
        return;
    const QString prefix = QStringLiteral("data:%1;charset=%2;base64,").arg(mime_type, charset);
    const qsizetype length = prefix.size() + (bytes.size() + 2) / 3 * 4;
    if (length <= kMaxUrlChars || !documents) {
        page.load(QUrl(prefix + QString::fromLatin1(bytes.toBase64())));
        return;
    }
    const QByteArray content_type = QStringLiteral("%1;charset=%2").arg(mime_type, charset).toLatin1();
    page.load(documents->add_document(bytes, content_type));
}

// --- Host resolution --------------------------------------------------------------------------

void PageTools::resolve_host(const QString& url, HostResolved done)
{
    const QUrl address = QUrl::fromUserInput(url.trimmed());
    const QString host = address.host();
    if (!address.isValid() || host.isEmpty()) {
        done(kErrInvalidUrl, {});
        return;
    }
    // Qt WebEngine 6.4 does not expose the runtime's host resolver; the system's resolver
    // answers, as it does for the runtime's own resolver here (the proxy never resolves for it).
    QHostInfo::lookupHost(host, this, [done](const QHostInfo& info) {
        QStringList ips;
        for (const QHostAddress& address : info.addresses()) {
            const QString ip = address.toString();
            if (!ips.contains(ip))
                ips << ip;
        }
        // Every failure of a lookup is "name not resolved" to the runtime.
        const int result = info.error() == QHostInfo::NoError && !ips.isEmpty() ? 0 : kErrNameNotResolved;
        if (result != 0)
            ips.clear();
        done(result, ips);
    });
}

// --- Image download ---------------------------------------------------------------------------

void PageTools::download_image(QWebEngineProfile* profile, const QString& url, ImageFinished done)
{
    if (!profile)
        return;
    // One download at a time: a new one replaces the one still running.
    delete image_download_;
    image_download_ = new ImageDownload(profile, url, this);
    connect(image_download_, &ImageDownload::finished, this, std::move(done));
}

// --- PDF, files -------------------------------------------------------------------------------

void PageTools::print_to_pdf(QWebEnginePage& page, const QString& file_path, std::function<void(bool ok)> done)
{
    // The runtime hands the document over; it is written here as one step, so that a failure
    // never leaves a half-written file in place of an older one.
    const QPointer<PageTools> self(this);
    // The runtime's default margins of 1 cm (Qt WebEngine's own default is none); backgrounds
    // are left out by the profile's settings (BrowserRuntime).
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    page.printToPdf(
        [self, file_path, done](const QByteArray& pdf) {
            if (!self)
                return;
            done(!pdf.isEmpty() && write_file_atomically(file_path, pdf));
        },
        layout);
}

void PageTools::write_later(const QString& file_path, const QString& text, std::function<void(bool ok)> done)
{
    QMetaObject::invokeMethod(
        this, [file_path, text, done]() { done(write_file_atomically(file_path, text.toUtf8())); },
        Qt::QueuedConnection);
}

// --- Navigation history -----------------------------------------------------------------------

QVector<PageTools::NavigationEntry> PageTools::navigation_entries(QWebEnginePage& page, bool current_only)
{
    QWebEngineHistory* history = page.history();
    const QList<QWebEngineHistoryItem> items = history->items();
    const int now = history->currentItemIndex();
    QVector<NavigationEntry> entries;
    for (int i = 0; i < items.size(); ++i) {
        if (!current_only || i == now)
            entries.append({items.at(i).url().toString(), i == now, i});
    }
    return entries;
}

}  // namespace rx42
