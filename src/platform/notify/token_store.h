#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace rx42 {

// Where a secret can be kept outside the settings file: the desktop's secret store.
class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    // Each answers once, possibly later, on the calling thread's event loop.
    virtual void write(const QString& key, const QString& value, std::function<void(bool ok, QString error)> done) = 0;
    virtual void read(const QString& key, std::function<void(bool ok, QString value, QString error)> done) = 0;
    virtual void remove(const QString& key) = 0;
};

// The desktop's secret store through QtKeychain (the Secret Service or KWallet; no plain-text
// fallback of QtKeychain's own).
std::unique_ptr<SecretBackend> make_keychain_backend();

// The Telegram bot token: in the desktop's secret store where one runs, else in a file of its own
// that only the user may read (0600) beside the settings file. It is never written anywhere else:
// not into the settings file (which says only where it went: telegram_token_store), a log, the
// protocol or the journal.
class TokenStore {
public:
    static constexpr const char* kKeychain = "keychain";
    static constexpr const char* kFile = "file";

    // file_path: the fallback file; backend: the secret store (null: none).
    TokenStore(QString file_path, std::unique_ptr<SecretBackend> backend);
    ~TokenStore();

    // The fallback file beside the settings file.
    static QString file_beside(const QString& settings_path);

    struct Saved {
        QString where;  // kKeychain or kFile; empty when it could not be kept
        QString error;  // why not; or, with kFile, why the secret store was not used
    };
    // Keeps `token` (an empty token removes it from both places). Waits for the secret store in a
    // local event loop.
    Saved save(const QString& token);
    // Reads it from `where` (as the settings say); `done` gets the token, or an empty one and why.
    void load(const QString& where, std::function<void(QString token, QString error)> done);

    const QString& file_path() const { return file_path_; }

private:
    Saved save_to_file(const QString& token, const QString& keychain_error);

    QString file_path_;
    std::unique_ptr<SecretBackend> backend_;
};

}  // namespace rx42
