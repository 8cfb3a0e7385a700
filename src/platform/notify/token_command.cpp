/*
 * Handles the command-line path for the bot token. telegram_token_requested looks for the switch
 * in argv. run_telegram_token_command prompts on err, reads one line from in, checks its shape,
 * saves it through a TokenStore on the keychain backend, and records where it went in the settings
 * file.
 */
#include "platform/notify/token_command.h"

#include "core/common/handler_guard.h"
#include "core/settings/settings_file.h"
#include "platform/notify/token_store.h"

#include <QByteArray>
#include <QRegularExpression>

#include <cstring>

namespace rx42 {

bool telegram_token_requested(int argc, char** argv)
{
    // Index 0, the program's name, is skipped, and only an exact match counts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--telegram-token") == 0)
            return true;
    }
    return false;
}

int run_telegram_token_command(const QString& settings_path, std::FILE* in, std::FILE* out, std::FILE* err)
{
    std::fprintf(err, "Токен бота (от @BotFather), одной строкой: ");
    std::fflush(err);
    QByteArray line;
    char buffer[512];
    // The line is read in 512-byte pieces until a newline or end of input, so a longer line still
    // arrives whole.
    while (std::fgets(buffer, sizeof buffer, in)) {
        line += buffer;
        if (line.endsWith('\n'))
            break;
    }
    std::fprintf(err, "\n");
    const QString token = QString::fromUtf8(line).trimmed();
    static const QRegularExpression shape(QStringLiteral("^[0-9]+:[A-Za-z0-9_-]+$"));
    // An empty line skips the check and is saved as it is.
    if (!token.isEmpty() && !shape.match(token).hasMatch()) {
        std::fprintf(err, "rx42: это не похоже на токен бота (вида 123456:ABC-DEF...); ничего не изменено\n");
        return 2;
    }
    TokenStore store(TokenStore::file_beside(settings_path), make_keychain_backend());
    const TokenStore::Saved saved = store.save(token);
    // An empty where means the token went nowhere.
    if (saved.where.isEmpty()) {
        std::fprintf(err, "rx42: токен не сохранён: %s\n", saved.error.toLocal8Bit().constData());
        return 1;
    }
    try {
        SettingsFile(settings_path).write_setting(QStringLiteral("notify"), saved.where, QStringLiteral("telegram_token_store"));
    } catch (const HandlerError& error) {
        std::fprintf(err, "rx42: %s\n", error.text().toLocal8Bit().constData());
        return 1;
    }
    // After the file fallback, saved.error holds the keychain's reason and is printed beside the
    // file path.
    if (saved.where == QLatin1String(TokenStore::kKeychain))
        std::fprintf(out, "Токен бота сохранён в хранилище паролей.\n");
    else
        std::fprintf(out, "Токен бота сохранён в файле %s, доступном только вам (хранилище паролей: %s).\n",
                     store.file_path().toLocal8Bit().constData(), saved.error.toLocal8Bit().constData());
    return 0;
}

}  // namespace rx42
