// The browser component's network: downloads, the connection preferences (proxy, custom
// header) and the answers to a proxy's requests for credentials.

#include "platform/browser/browser_component_p.h"

#include "platform/runtime/browser_runtime.h"
#include "core/common/handler_guard.h"
#include "platform/network/custom_header.h"
#include "platform/network/proxy_configuration.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QStorageInfo>
#include <QWebEngineDownloadRequest>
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

// --- Downloads ----------------------------------------------------------------------------------

void BrowserComponent::watch_downloads()
{
    if (watching_downloads_ || !runtime_.profile())
        return;
    watching_downloads_ = true;
    // Every download of the runtime's profile passes here; the component takes those of its own
    // browsers. One that nobody accepts is dropped by the runtime.
    connect(runtime_.profile(), &QWebEngineProfile::downloadRequested, this, &BrowserComponent::download_requested);
}

void BrowserComponent::download_requested(QWebEngineDownloadRequest* request)
{
    if (!request || request->isSavePageDownload() || request->state() != QWebEngineDownloadRequest::DownloadRequested)
        return;
    const Browser* browser = nullptr;
    for (const auto& [id, candidate] : browsers_) {
        if (candidate->page && candidate->page == request->page())
            browser = candidate.get();
    }
    if (!browser)
        return;
    const BrowserId id = browser->id;
    const DownloadItem item = download_item(*request);
    BeforeDownloadCallback callback;
    if (on_before_download)
        run_handler([&]() { on_before_download(id, item, request->suggestedFileName(), callback); });
    if (!callback.continued())
        return;
    const QFileInfo target(callback.path());
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    const QPointer<QWebEngineDownloadRequest> guarded(request);
    const auto changed = [this, id, guarded]() {
        if (guarded)
            download_changed(id, guarded);
    };
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, changed);
    downloads_running_.insert(request->id(), guarded);
    request->accept();
}

qint64 BrowserComponent::download_space_floor(qint64 total)
{
    constexpr qint64 kGiB = qint64(1) << 30;
    return qMin(kGiB, qMax(qint64(0), total) / 20);
}

// Why the download must stop now, or nothing. A download of known size stops as soon as what is
// still to come would bring the free space below the floor; one of unknown size when twice what
// came since the last check would (the runtime reports progress only now and then).
QString BrowserComponent::space_shortage(const QWebEngineDownloadRequest& request)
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
    const qint64 floor = download_space_floor(space.total);
    const qint64 received = request.receivedBytes();
    qint64 coming = 0;
    if (request.totalBytes() > 0) {
        coming = qMax(qint64(0), request.totalBytes() - received);
    } else {
        coming = 2 * qMax(qint64(0), received - downloads_checked_bytes_.value(request.id(), 0));
        downloads_checked_bytes_.insert(request.id(), received);
    }
    if (space.available - coming >= floor)
        return {};
    return QStringLiteral("The disk's free space would fall below %1 MB").arg(megabytes(floor));
}

void BrowserComponent::download_changed(BrowserId browser, QWebEngineDownloadRequest* request)
{
    const quint32 id = request->id();
    if (request->state() == QWebEngineDownloadRequest::DownloadInProgress && !downloads_stopped_.contains(id)) {
        const QString shortage = space_shortage(*request);
        if (!shortage.isEmpty()) {
            downloads_stopped_.insert(id, shortage);
            request->cancel();
        }
    }
    DownloadItem item = download_item(*request);
    const auto stopped = downloads_stopped_.constFind(id);
    if (stopped != downloads_stopped_.constEnd()) {
        // Stopped at the floor: a failure with its reason once the runtime has let it go.
        if (item.in_progress)
            return;
        item.canceled = false;
        item.complete = false;
        item.interrupted = true;
        item.interrupt_reason = *stopped;
    }
    const auto last = downloads_reported_.constFind(id);
    if (last != downloads_reported_.constEnd() && *last == item)
        return;
    const bool done = settled(*request);
    if (done)
        downloads_reported_.remove(id);
    else
        downloads_reported_.insert(id, item);
    post([this, browser, item]() {
        if (on_download_updated)
            on_download_updated(browser, item);
    });
    if (done) {
        request->disconnect(this);
        downloads_running_.remove(id);
        downloads_checked_bytes_.remove(id);
        downloads_stopped_.remove(id);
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
void BrowserComponent::end_downloads()
{
    for (const QPointer<QWebEngineDownloadRequest>& request : std::as_const(downloads_running_)) {
        if (!request)
            continue;
        request->disconnect(this);
        if (request->state() == QWebEngineDownloadRequest::DownloadCompleted)
            continue;
        request->cancel();
        QFile::remove(partial_file(*request));
    }
    downloads_running_.clear();
}

// --- Connection preferences ---------------------------------------------------------------------

void BrowserComponent::proxy_value_changed()
{
    preferences_changed_ = true;
}

void BrowserComponent::set_proxy_type(int type)
{
    if (connection_.proxy_type != type) {
        connection_.proxy_type = type;
        proxy_value_changed();
    }
}

void BrowserComponent::set_proxy_scheme(int scheme)
{
    if (connection_.proxy_scheme != scheme) {
        connection_.proxy_scheme = scheme;
        proxy_value_changed();
    }
}

void BrowserComponent::set_proxy_server(const QString& server)
{
    if (connection_.proxy_server != server) {
        connection_.proxy_server = server;
        proxy_value_changed();
    }
}

void BrowserComponent::set_proxy_port(int port)
{
    if (connection_.proxy_port != port) {
        connection_.proxy_port = port;
        proxy_value_changed();
    }
}

void BrowserComponent::set_proxy_username(const QString& username)
{
    if (connection_.proxy_username != username) {
        connection_.proxy_username = username;
        proxy_value_changed();
    }
}

void BrowserComponent::set_proxy_password(const QString& password)
{
    if (connection_.proxy_password != password) {
        connection_.proxy_password = password;
        proxy_value_changed();
    }
}

void BrowserComponent::set_proxy_script_url(const QString& url)
{
    if (connection_.proxy_script_url != url) {
        connection_.proxy_script_url = url;
        proxy_value_changed();
    }
}

void BrowserComponent::set_proxy_bypass_list(const QString& list)
{
    if (connection_.proxy_bypass_list != list) {
        connection_.proxy_bypass_list = list;
        proxy_value_changed();
    }
}

bool BrowserComponent::set_max_connections_per_proxy(int value)
{
    if (value < ConnectionSettings::kMinConnectionsPerProxy || value > ConnectionSettings::kMaxConnectionsPerProxy)
        return false;
    connection_.max_connections_per_proxy = value;
    return true;
}

bool BrowserComponent::set_custom_header(const QString& name, const QString& value)
{
    if ((!name.isEmpty() && !valid_header_name(name)) || !valid_header_value(value))
        return false;
    connection_.custom_header_name = name;
    connection_.custom_header_value = value;
    custom_header_->set(name, value);
    return true;
}

bool BrowserComponent::proxy_applies_at_run_time(const ConnectionSettings& settings) const
{
    const ProxyConfiguration* proxy = runtime_.proxy_configuration();
    return !proxy || proxy->can_apply(proxy_plan(settings));
}

bool BrowserComponent::update_preferences()
{
    if (!proxy_applies_at_run_time(connection_))
        return false;
    if (!initialized())
        return true;  // applied before the browser's next navigation
    // Confirmed again: the proxy may be asked for credentials anew.
    credentials_answered_.clear();
    credentials_refused_ = false;
    if (preferences_changed_) {
        if (ProxyConfiguration* proxy = runtime_.proxy_configuration())
            proxy->apply(proxy_plan(connection_));
        preferences_changed_ = false;
    }
    return true;
}

void BrowserComponent::apply_pending_preferences()
{
    if (preferences_changed_ && initialized())
        update_preferences();
}

// --- Proxy credentials --------------------------------------------------------------------------

void BrowserComponent::proxy_authentication(BrowserId browser, const QUrl& url, QAuthenticator* authenticator,
                                            const QString& host)
{
    if (!authenticator)
        return;
    // Declined: a null authenticator cancels the request for credentials (one left without
    // them would be sent, refused and asked for again). Only fixed servers are answered.
    if (connection_.proxy_type != ConnectionSettings::proxy_fixed_servers || credentials_refused_) {
        *authenticator = QAuthenticator();
        return;
    }
    // Asked again for the same request: the proxy refused the answer. Answering again would only
    // repeat it (the runtime gives up after many rounds).
    const QString challenge = host + QLatin1Char(' ') + url.toString();
    if (connection_.proxy_username.isEmpty() || credentials_answered_.contains(challenge)) {
        credentials_refused_ = true;
        credentials_answered_.clear();
        *authenticator = QAuthenticator();
        post([this, browser, host]() {
            if (on_proxy_credentials_refused)
                on_proxy_credentials_refused(browser, host);
        });
        return;
    }
    if (credentials_answered_.size() > 1000)
        credentials_answered_.clear();
    credentials_answered_.insert(challenge);
    authenticator->setUser(connection_.proxy_username);
    authenticator->setPassword(connection_.proxy_password);
}

}  // namespace rx42
