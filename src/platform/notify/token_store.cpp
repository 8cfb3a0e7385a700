/*
 * Keeps the bot token either in the system keychain through QtKeychain or in an owner-only file
 * next to the settings file. save() tries the backend first, waiting for its answer in a local
 * event loop, and falls back to the file when it fails. It returns the place as kKeychain or
 * kFile, and the caller records that place. load() reads from that recorded place and reports the
 * token and a note through a callback.
 */
#include "platform/notify/token_store.h"

#include "core/common/atomic_file.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace rx42 {

namespace {

const QString kService = QStringLiteral("rx42");
const QString kKey = QStringLiteral("telegram-bot-token");
// Qt's User permissions are the same bits as Owner for a file the current user owns.
constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;

class KeychainBackend final : public SecretBackend {
public:
    void write(const QString& key, const QString& value, std::function<void(bool, QString)> done) override
    {
        // Each job deletes itself once finished.
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        job->setTextData(value);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) {
            done(j->error() == QKeychain::NoError, j->errorString());
        });
        job->start();
    }
    void read(const QString& key, std::function<void(bool, QString, QString)> done) override
    {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) {
            // The job connected here is always a ReadPasswordJob, which is what the cast relies
            // on.
            const auto* read = static_cast<QKeychain::ReadPasswordJob*>(j);
            done(j->error() == QKeychain::NoError, read->textData(), j->errorString());
        });
        job->start();
    }
    // Removal is started and never waited for; its result is not reported.
    void remove(const QString& key) override
    {
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(key);
        job->start();
    }
};

}  // namespace

std::unique_ptr<SecretBackend> make_keychain_backend()
{
    return std::make_unique<KeychainBackend>();
}

TokenStore::TokenStore(QString file_path, std::unique_ptr<SecretBackend> backend)
    : file_path_(std::move(file_path))
    , backend_(std::move(backend))
{
}

TokenStore::~TokenStore() = default;

QString TokenStore::file_beside(const QString& settings_path)
{
    return QFileInfo(settings_path).absoluteDir().filePath(QStringLiteral("rx42.telegram-token"));
}

TokenStore::Saved TokenStore::save(const QString& token)
{
    QString keychain_error = QStringLiteral("хранилище паролей не используется");
    if (backend_) {
        // answered covers a backend that calls done before write() returns. There quit() would
        // come before exec(), and exec() would then wait forever, so the loop is entered only
        // while no answer has come.
        bool answered = false;
        bool ok = false;
        QEventLoop loop;
        backend_->write(kKey, token, [&](bool written, QString error) {
            answered = true;
            ok = written;
            keychain_error = error;
            loop.quit();
        });
        if (!answered)
            loop.exec();
        if (ok) {
            QFile::remove(file_path_);  // an earlier fallback file goes
            return Saved{QString::fromLatin1(kKeychain), {}};
        }
    }
    // With no backend or a failed keychain write, the token goes to the file, carrying the
    // keychain's error as a note.
    return save_to_file(token, keychain_error);
}

TokenStore::Saved TokenStore::save_to_file(const QString& token, const QString& keychain_error)
{
    // Made empty and owner-only first, so that the token is never in a file others may read; the
    // atomic write keeps the mode of the file it replaces.
    if (!QFileInfo::exists(file_path_)) {
        QFile file(file_path_);
        // NewOnly fails if the file appeared in the meantime, and then nothing is written.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            return Saved{{}, QStringLiteral("файл %1 не создаётся: %2").arg(file_path_, file.errorString())};
    }
    // A file that already existed is narrowed to owner-only before the token goes in.
    QFile::setPermissions(file_path_, kOwnerOnly);
    if (!write_file_atomically(file_path_, token.toUtf8()))
        return Saved{{}, QStringLiteral("файл %1 не записывается").arg(file_path_)};
    // The mode is set again after the atomic write as well.
    QFile::setPermissions(file_path_, kOwnerOnly);
    return Saved{QString::fromLatin1(kFile), keychain_error};
}

void TokenStore::load(const QString& where, std::function<void(QString, QString)> done)
{
    if (where == QLatin1String(kKeychain)) {
        if (!backend_) {
            done({}, QStringLiteral("хранилище паролей недоступно"));
            return;
        }
        backend_->read(kKey, [done](bool ok, QString value, QString error) {
            // The value is trimmed. A failed read gives an empty token and the backend's error.
            done(ok ? value.trimmed() : QString(), ok ? QString() : error);
        });
        return;
    }
    if (where == QLatin1String(kFile)) {
        QFile file(file_path_);
        if (!file.open(QIODevice::ReadOnly)) {
            done({}, QStringLiteral("файл %1 не читается").arg(file_path_));
            return;
        }
        // A file others may read is no place for it: used, but said.
        const bool open_to_others = (file.permissions() & (QFile::ReadGroup | QFile::ReadOther)) != 0;
        done(QString::fromUtf8(file.readAll()).trimmed(),
             open_to_others ? QStringLiteral("файл %1 доступен не только вам").arg(file_path_) : QString());
        return;
    }
    // Any other where, including an empty one, means no token was set.
    done({}, QStringLiteral("токен бота не задан"));
}

}  // namespace rx42
