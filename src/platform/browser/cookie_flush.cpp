// Qt WebEngine 6.4 has no call that makes the cookie store write to disk: the store writes its
// pending changes every 30 seconds, when the profile goes, and at once when 512 changes are
// waiting. flush_cookie_store uses the last: it changes a cookie of its own (on a reserved domain no
// site can have) often enough to reach that count, and reports the flush done only once the
// store's file on disk has been written. If the file is not written within a while, the flush is
// reported as failed; a flush that did not happen is never reported done.

#include "platform/browser/cookie_flush.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <memory>

namespace rx42 {

namespace {

// Changes that make the store write at once (its batch size) and the changes made here: every
// change after the first replaces the cookie, which the store counts twice (removal and
// addition).
constexpr int kStoreBatch = 512;
constexpr int kCookieChanges = kStoreBatch / 2 + 44;

// How long the store's file is watched for the write.
constexpr int kWriteWaitMs = 15000;
constexpr int kPollMs = 25;

const QUrl& flush_origin()
{
    static const QUrl origin(QStringLiteral("https://cookie-flush.rx42.invalid/"));
    return origin;
}

QNetworkCookie flush_cookie(int value)
{
    QNetworkCookie cookie(QByteArrayLiteral("rx42_flush"), QByteArray::number(value));
    cookie.setDomain(flush_origin().host());
    cookie.setPath(QStringLiteral("/"));
    // Only cookies that outlive the session are kept on disk.
    cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    return cookie;
}

// What the file system says of the store's file: it changes when the store writes.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;

    static FileStamp of(const QString& path)
    {
        const QFileInfo info(path);
        return FileStamp{info.exists(), info.exists() ? info.size() : 0, info.exists() ? info.lastModified() : QDateTime()};
    }
    bool operator==(const FileStamp& other) const
    {
        return exists == other.exists && size == other.size && modified == other.modified;
    }
};

}  // namespace

bool flush_cookie_store(QWebEngineProfile* profile, QObject* context, std::function<void(bool written)> done)
{
    if (!profile || profile->isOffTheRecord() || profile->persistentCookiesPolicy() == QWebEngineProfile::NoPersistentCookies
        || profile->persistentStoragePath().isEmpty())
        return false;
    QWebEngineCookieStore* store = profile->cookieStore();
    const QString file = profile->persistentStoragePath() + QStringLiteral("/Cookies");
    const FileStamp before = FileStamp::of(file);
    for (int i = 0; i < kCookieChanges; ++i)
        store->setCookie(flush_cookie(i), flush_origin());

    auto* poll = new QTimer(context);
    poll->setInterval(kPollMs);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    const QPointer<QWebEngineCookieStore> guarded_store(store);
    QObject::connect(poll, &QTimer::timeout, context, [poll, clock, file, before, guarded_store, done]() {
        const bool written = !(FileStamp::of(file) == before);
        if (!written && clock->elapsed() < kWriteWaitMs)
            return;
        poll->stop();
        poll->deleteLater();
        // The cookie of the flush goes again (written with the store's next batch).
        if (guarded_store)
            guarded_store->deleteCookie(flush_cookie(0), flush_origin());
        done(written);
    });
    poll->start();
    return true;
}

}  // namespace rx42
