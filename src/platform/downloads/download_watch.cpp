// The downloads of the browser component's pages.

#include "platform/downloads/download_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QStorageInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace rx42 {

bool DownloadItem::operator==(const DownloadItem& other) const
{
    return valid == other.valid && id == other.id && in_progress == other.in_progress && complete == other.complete
        && canceled == other.canceled && interrupted == other.interrupted && percent_complete == other.percent_complete
        && received_bytes == other.received_bytes && total_bytes == other.total_bytes && full_path == other.full_path
        && url == other.url && interrupt_reason == other.interrupt_reason;
}

namespace {

// Why a download failed. Qt WebEngine 6.4 names only the reasons of its own list and calls every
// other reason of the runtime a cancel by the user (a server that sends less than it announced,
// for one).
QString interrupt_reason_text(const QWebEngineDownloadRequest& request)
{
    switch (int(request.interruptReason())) {
    case 15: return QStringLiteral("The file is the same as its source");
    case 31: return QStringLiteral("The server cannot resume the download");
    case 32: return QStringLiteral("The file changed on the server");
    case 38: return QStringLiteral("The server sent less than it announced");
    case 39: return QStringLiteral("The server redirected the download to another site");
    case 41: return QStringLiteral("The browser was shut down");
    case 50: return QStringLiteral("The browser crashed");
    default: break;
    }
    const QMetaEnum known = QMetaEnum::fromType<QWebEngineDownloadRequest::DownloadInterruptReason>();
    if (!known.valueToKey(int(request.interruptReason())))
        return QStringLiteral("Unknown reason (%1)").arg(int(request.interruptReason()));
    return request.interruptReasonString();
}

DownloadItem download_item(const QWebEngineDownloadRequest& request)
{
    DownloadItem item;
    item.valid = true;
    item.id = request.id();
    item.url = request.url().toString();
    switch (request.state()) {
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        item.in_progress = true;
        break;
    case QWebEngineDownloadRequest::DownloadCompleted:
        item.complete = true;
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        item.canceled = true;
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        item.interrupted = true;
        item.interrupt_reason = interrupt_reason_text(request);
        break;
    }
    item.received_bytes = request.receivedBytes();
    item.total_bytes = request.totalBytes() > 0 ? request.totalBytes() : -1;
    if (item.total_bytes > 0)
        item.percent_complete = int(qBound(qint64(0), item.received_bytes * 100 / item.total_bytes, qint64(100)));
    if (request.state() != QWebEngineDownloadRequest::DownloadRequested)
        item.full_path = QDir(request.downloadDirectory()).filePath(request.downloadFileName());
    return item;
}

// The download will not change any more. The runtime reports an interruption only once it has
// given up resuming the download.
bool settled(const QWebEngineDownloadRequest& request)
{
    const QWebEngineDownloadRequest::DownloadState state = request.state();
    return state == QWebEngineDownloadRequest::DownloadInterrupted
        || ((state == QWebEngineDownloadRequest::DownloadCompleted || state == QWebEngineDownloadRequest::DownloadCancelled)
            && request.isFinished());
}

// The runtime writes a download into the target's name with this suffix and renames it at the end.
QString partial_file(const QWebEngineDownloadRequest& request)
{
    return QDir(request.downloadDirectory()).filePath(request.downloadFileName() + QStringLiteral(".download"));
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

}  // namespace

DownloadWatch::DownloadWatch(BrowserOf browser_of, QObject* parent)
    : QObject(parent)
    , browser_of_(std::move(browser_of))
{
}

DownloadWatch::~DownloadWatch()
{
    end();
}

void DownloadWatch::watch(QWebEngineProfile* profile)
{
    if (watching_ || !profile)
        return;
    watching_ = true;
    // Every download of the runtime's profile passes here; the watch takes those of the
    // component's own browsers. One that nobody accepts is dropped by the runtime.
    connect(profile, &QWebEngineProfile::downloadRequested, this, &DownloadWatch::requested);
}

void DownloadWatch::requested(QWebEngineDownloadRequest* request)
{
    if (!request || request->isSavePageDownload() || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    const int id = request->page() ? browser_of_(request->page()) : 0;
    if (id == 0)
        return;
    const DownloadItem item = download_item(*request);
    BeforeDownloadCallback callback;
    emit asked(id, item, request->suggestedFileName(), callback);
    if (!callback.continued())
        return;
    const QFileInfo target(callback.path());
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    const QPointer<QWebEngineDownloadRequest> guarded(request);
    const auto progress = [this, id, guarded]() {
        if (guarded)
            progressed(id, guarded);
    };
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, progress);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, progress);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, progress);
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, progress);
    running_.insert(request->id(), Running{guarded, {}, 0, {}});
    request->accept();
}

qint64 DownloadWatch::space_floor(qint64 total)
{
    constexpr qint64 kGiB = qint64(1) << 30;
    return qMin(kGiB, qMax(qint64(0), total) / 20);
}

// Why the download must stop now, or nothing. A download of known size stops as soon as what is
// still to come would bring the free space below the floor; one of unknown size when twice what
// came since the last check would (the runtime reports progress only now and then).
QString DownloadWatch::space_shortage(const QWebEngineDownloadRequest& request, qint64& checked_bytes)
{
    const QString folder = request.downloadDirectory();
    DiskSpace space;
    if (disk_space) {
        space = disk_space(folder);
    } else {
        const QStorageInfo storage(folder);
        if (storage.isValid() && storage.isReady())
            space = {storage.bytesAvailable(), storage.bytesTotal()};
    }
    if (space.available < 0 || space.total <= 0)
        return {};
    const qint64 floor = space_floor(space.total);
    const qint64 received = request.receivedBytes();
    qint64 coming = 0;
    if (request.totalBytes() > 0) {
        coming = qMax(qint64(0), request.totalBytes() - received);
    } else {
        coming = 2 * qMax(qint64(0), received - checked_bytes);
        checked_bytes = received;
    }
    if (space.available - coming >= floor)
        return {};
    return QStringLiteral("The disk's free space would fall below %1 MB").arg(megabytes(floor));
}

void DownloadWatch::progressed(int browser, QWebEngineDownloadRequest* request)
{
    const quint32 id = request->id();
    auto download = running_.find(id);
    if (download == running_.end())
        return;
    if (request->state() == QWebEngineDownloadRequest::DownloadInProgress && download->stopped.isEmpty()) {
        const QString shortage = space_shortage(*request, download->checked_bytes);
        if (!shortage.isEmpty()) {
            download->stopped = shortage;
            request->cancel();
            // The runtime reports the cancel before cancel() returns, through this function.
            download = running_.find(id);
            if (download == running_.end())
                return;
        }
    }
    DownloadItem item = download_item(*request);
    if (!download->stopped.isEmpty()) {
        // Stopped at the floor: a failure with its reason once the runtime has let it go.
        if (item.in_progress)
            return;
        item.canceled = false;
        item.complete = false;
        item.interrupted = true;
        item.interrupt_reason = download->stopped;
    }
    // The runtime tells that a download has finished after its last state: nothing new to
    // report then, but the download has settled.
    const bool news = !(download->reported == item);
    const bool done = settled(*request);
    if (!news && !done)
        return;
    if (done)
        running_.erase(download);
    else
        download->reported = item;
    if (news)
        emit changed(browser, item);
    if (done) {
        request->disconnect(this);
        // A download that failed leaves no partial file behind.
        if (request->state() != QWebEngineDownloadRequest::DownloadCompleted) {
            if (request->state() == QWebEngineDownloadRequest::DownloadInterrupted)
                request->cancel();
            QFile::remove(partial_file(*request));
        }
        // A robot runs for days: a finished download's record goes (its file stays).
        request->deleteLater();
    }
}

// At the end: downloads still running stop and leave no partial files (the runtime would keep
// them to resume the download another time).
void DownloadWatch::end()
{
    for (const Running& download : std::as_const(running_)) {
        const QPointer<QWebEngineDownloadRequest>& request = download.request;
        if (!request)
            continue;
        request->disconnect(this);
        if (request->state() == QWebEngineDownloadRequest::DownloadCompleted)
            continue;
        request->cancel();
        QFile::remove(partial_file(*request));
    }
    running_.clear();
}

}  // namespace rx42
