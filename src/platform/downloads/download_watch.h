#pragma once

#include "platform/downloads/download_item.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace rx42 {

// The downloads of a browser component's pages: each is asked for at once (continued or not),
// followed while it runs, reported when it changes, and stopped when it would bring its disk's
// free space below a floor. A download that fails, and every download still running when the
// watch ends, leaves no partial file behind.
class DownloadWatch final : public QObject {
    Q_OBJECT
public:
    // The browser a page belongs to; 0 for a page that is not the component's.
    using BrowserOf = std::function<int(const QWebEnginePage* page)>;

    explicit DownloadWatch(BrowserOf browser_of, QObject* parent = nullptr);
    // Ends the downloads still running.
    ~DownloadWatch() override;

    // Takes the downloads of `profile` from now on (once; later calls do nothing).
    void watch(QWebEngineProfile* profile);
    // Downloads still running stop and leave no partial files (the runtime would keep them to
    // resume the download another time).
    void end();

    // Downloads keep a floor of free space on their disk: one that would bring the free space
    // below the floor is stopped and fails, and its partial file goes.
    struct DiskSpace {
        qint64 available = -1;  // -1 unknown
        qint64 total = -1;
    };
    // The free space the floor asks for on a disk of `total` bytes: 1 GiB or 5 % of the disk,
    // whichever is smaller.
    static qint64 space_floor(qint64 total);
    // The space of the disk holding `folder`; by default what the system says (QStorageInfo).
    std::function<DiskSpace(const QString& folder)> disk_space;

signals:
    // A download of a browser is about to start; answered at once (connect directly). Not
    // continued (the default), it is not carried out.
    void asked(int browser, const rx42::DownloadItem& item, const QString& suggested_name,
               rx42::BeforeDownloadCallback& callback);
    // A continued download changed: progress, completion, cancellation or failure.
    void changed(int browser, const rx42::DownloadItem& item);

private:
    void requested(QWebEngineDownloadRequest* request);
    void progressed(int browser, QWebEngineDownloadRequest* request);
    // `checked_bytes`: what had been received at the last check, brought up to date.
    QString space_shortage(const QWebEngineDownloadRequest& request, qint64& checked_bytes);

    // A continued download, from its start until it settles or the watch ends.
    struct Running {
        QPointer<QWebEngineDownloadRequest> request;
        DownloadItem reported;     // as last reported (none yet: not valid)
        qint64 checked_bytes = 0;  // received at the last check of the floor
        QString stopped;           // stopped at the floor: why (empty: not stopped)
    };

    BrowserOf browser_of_;
    bool watching_ = false;
    QHash<quint32, Running> running_;  // by the download's id
};

}  // namespace rx42
