/*
 * Checks the [notify] settings section and the token store against a temporary folder. Settings go
 * out through write_notify_section and come back through read_notify_section, which throws
 * HandlerError naming unreadable keys, while notify_settings_problems judges typed values. Each
 * TokenStore gets a SecretBackend: MemorySecrets keeps tokens or refuses, so a test picks whether
 * the token lands in the secret store or in the owner-only file beside the settings file, and one
 * test uses the real backend with no session bus reachable.
 */
#include "test_notify.h"

#include "core/common/handler_guard.h"
#include "core/notify/notify_settings.h"
#include "platform/notify/token_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace rx42;

namespace {

// On a failed open, QVERIFY returns only from this helper, so the calling test goes on and fails
// later on the contents it expected.
void write_file(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A secret store that keeps what it is given, or refuses.
class MemorySecrets final : public SecretBackend {
public:
    // store_ refers to a hash the test owns, which must outlive the backend; two backends given
    // one hash see each other's entries.
    explicit MemorySecrets(QHash<QString, QString>& store, bool works)
        : store_(store)
        , works_(works)
    {
    }
    // done runs before write returns. On success the entry is stored and the error is empty; when
    // refusing, nothing is stored and the refusal text is passed.
    void write(const QString& key, const QString& value, std::function<void(bool, QString)> done) override
    {
        if (works_)
            store_.insert(key, value);
        done(works_, works_ ? QString() : QStringLiteral("No D-Bus session"));
    }
    void read(const QString& key, std::function<void(bool, QString, QString)> done) override
    {
        // Reading ignores works_, so a refusing backend still finds entries. A missing key gives
        // found false and an empty value, and the error text is passed in both cases.
        done(store_.contains(key), store_.value(key), QStringLiteral("no such entry"));
    }
    void remove(const QString& key) override { store_.remove(key); }

private:
    QHash<QString, QString>& store_;
    bool works_;
};

}  // namespace

// Written and read back the same; a file with unreadable values keeps the defaults for them, reads
// the rest and names them; without the section every default holds.
void NotifySettingsTest::section_round_trip_and_bad_values()
{
    // The folder is empty, so the ini file does not exist yet and the first read must yield
    // defaults.
    QTemporaryDir folder;
    const SettingsFile file(folder.filePath(QStringLiteral("rx42.ini")));
    const NotifySettings defaults = read_notify_section(file);
    QCOMPARE(defaults.telegram_api, QStringLiteral("https://api.telegram.org"));
    QCOMPARE(defaults.payment_minutes, 15);
    QCOMPARE(defaults.max_unpaid, 1);
    QCOMPARE(defaults.remote, false);
    QCOMPARE(defaults.mode(NotifyChannelKind::telegram, NotifyEvent::purchase_confirmed), NotifyMode::on);
    QCOMPARE(defaults.mode(NotifyChannelKind::telegram, NotifyEvent::program_started), NotifyMode::silent);

    // Every value differs from its default (30 against 15, 0 against 1, true against false), so a
    // passing read-back proves each one was written.
    NotifySettings s;
    s.webhook_url = QStringLiteral("https://ntfy.example/rx42");
    s.telegram_api = QStringLiteral("http://127.0.0.1:9/");
    s.telegram_chat = QStringLiteral("-1001234567890");  // a supergroup's: past 32 bits
    s.payment_minutes = 30;
    s.max_unpaid = 0;
    s.remote = true;
    s.via_proxy = true;
    s.machine = QStringLiteral("ноутбук");
    s.summary_hour = 21;
    s.set_mode(NotifyChannelKind::webhook, QStringLiteral("purchase_decided"), NotifyMode::off);
    // The event is given by key name; the read-back below expects journal_not_writable to set
    // NotifyEvent::journal_writable.
    s.set_mode(NotifyChannelKind::telegram, QStringLiteral("journal_not_writable"), NotifyMode::silent);
    write_notify_section(file, s);
    const NotifySettings back = read_notify_section(file);
    QCOMPARE(back.webhook_url, s.webhook_url);
    QCOMPARE(back.telegram_api, s.telegram_api);
    QCOMPARE(back.telegram_chat, s.telegram_chat);
    QCOMPARE(back.payment_minutes, 30);
    QCOMPARE(back.max_unpaid, 0);
    QVERIFY(back.remote && back.via_proxy);
    QCOMPARE(back.machine, s.machine);
    QCOMPARE(back.summary_hour, 21);
    QCOMPARE(back.mode(NotifyChannelKind::webhook, NotifyEvent::purchase_decided), NotifyMode::off);
    QCOMPARE(back.mode(NotifyChannelKind::telegram, NotifyEvent::journal_writable), NotifyMode::silent);
    QCOMPARE(back.mode(NotifyChannelKind::telegram, NotifyEvent::test), NotifyMode::on);
    // No problems are raised even for the negative 64-bit chat id and the plain-http loopback API
    // address.
    QVERIFY(notify_settings_problems(back).isEmpty());

    // There are four bad entries: a non-number, a zero minute count, yes for a flag and an unknown
    // key, while telegram_chat and summary_hour are valid. The expected message names the bad ones
    // in its own order, not the file's.
    write_file(file.path(), "[notify]\nmax_unpaid=many\npayment_minutes=0\nremote=yes\ntelegram_page_crashed=loud\n"
                            "telegram_chat=1001\nsummary_hour=7\n");
    QString error;
    try {
        read_notify_section(file);
    } catch (const HandlerError& e) {
        error = e.text();
    }
    QCOMPARE(error, QStringLiteral("Настройки уведомлений в файле настроек не прочитаны (payment_minutes=0, max_unpaid=many, "
                                   "remote=yes, telegram_page_crashed=loud): оставлены значения по умолчанию"));

    NotifySettings typed;
    // Each field is malformed once, as a non-http scheme, an address without a scheme and a chat
    // id with letters and a space, so there is one problem each.
    typed.webhook_url = QStringLiteral("ftp://x");
    typed.telegram_api = QStringLiteral("api.telegram.org");
    typed.telegram_chat = QStringLiteral("my chat");
    QCOMPARE(notify_settings_problems(typed).size(), 3);
}

// Without a secret store the token goes to a file of its own that only the user may read, and
// nowhere else; it is read back from there. An empty token removes it.
void NotifySettingsTest::token_falls_back_to_an_owner_only_file()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("rx42.ini"));
    QHash<QString, QString> secrets;
    // The backend refuses, so save must fall back to the file that file_beside places next to the
    // settings file.
    TokenStore store(TokenStore::file_beside(settings), std::make_unique<MemorySecrets>(secrets, false));
    const TokenStore::Saved saved = store.save(QStringLiteral("123:abc"));
    QCOMPARE(saved.where, QStringLiteral("file"));
    QCOMPARE(saved.error, QStringLiteral("No D-Bus session"));
    QCOMPARE(store.file_path(), folder.filePath(QStringLiteral("rx42.telegram-token")));
    // The User bits are masked out of the comparison. What remains must be exactly owner read and
    // write, so group, others and execute are off.
    QCOMPARE(QFile(store.file_path()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(secrets.isEmpty());
    QString token;
    // The check right after load needs the callback to have run before load returns.
    store.load(QStringLiteral("file"), [&](QString t, QString) { token = t; });
    QCOMPARE(token, QStringLiteral("123:abc"));

    // The real secret store, where none runs (no session bus here): it says so and the file serves.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/rx42-test-bus");
    TokenStore real(TokenStore::file_beside(settings), make_keychain_backend());
    const TokenStore::Saved fallback = real.save(QStringLiteral("456:def"));
    // The variable is unset at once so later tests do not inherit the unreachable bus address.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QCOMPARE(fallback.where, QStringLiteral("file"));
    QVERIFY(!fallback.error.isEmpty());
    // Both stores derive the same path from the settings file, so the real store's save replaced
    // the first token in place, with no trailing newline.
    QFile file(store.file_path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("456:def"));
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

// With a secret store the token goes there, and a fallback file of an earlier save goes away.
void NotifySettingsTest::token_in_the_secret_store_leaves_no_file()
{
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("rx42.ini"));
    QHash<QString, QString> secrets;
    // Both stores share one hash and one token file. The refusing one leaves a file, then the
    // working one must store into the hash and delete that file.
    TokenStore without(TokenStore::file_beside(settings), std::make_unique<MemorySecrets>(secrets, false));
    QCOMPARE(without.save(QStringLiteral("1:a")).where, QStringLiteral("file"));
    TokenStore with(TokenStore::file_beside(settings), std::make_unique<MemorySecrets>(secrets, true));
    QCOMPARE(with.save(QStringLiteral("2:b")).where, QStringLiteral("keychain"));
    QVERIFY(!QFile::exists(with.file_path()));
    QCOMPARE(secrets.values(), QStringList{QStringLiteral("2:b")});
    QString token;
    with.load(QStringLiteral("keychain"), [&](QString t, QString) { token = t; });
    QCOMPARE(token, QStringLiteral("2:b"));
}
