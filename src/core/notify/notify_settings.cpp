/*
 * Names events, channels and modes, and reads and writes the "notify" section of the settings
 * file. Each event maps through event_key_of to a settings key. A mode is looked up in the modes
 * map under "<channel>_<key>" and falls back to default_mode, so a file without these keys still
 * gives a mode for every event. read_notify_section gathers every unreadable value before throwing
 * one HandlerError, and write_notify_section writes every key with its effective value.
 * notify_settings_problems checks values typed in the window and only lists what is wrong.
 */
#include "core/notify/notify_settings.h"

#include "core/common/handler_guard.h"
#include "core/common/int_text.h"

#include <QSysInfo>
#include <QUrl>

namespace rx42 {

namespace {

const QString kSection = QStringLiteral("notify");
// Passed as the default to read_setting so that a missing key can be told from a key present with
// an empty value. text() copies an empty value, but leaves the field's default when this comes
// back.
const QString kAbsent = QStringLiteral("\x01");

bool is_web_address(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
           && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

}  // namespace

QString notify_event_name(NotifyEvent event)
{
    switch (event) {
    case NotifyEvent::purchase_decided: return QStringLiteral("purchase_decided");
    case NotifyEvent::purchase_confirmed: return QStringLiteral("purchase_confirmed");
    case NotifyEvent::purchase_paid: return QStringLiteral("purchase_paid");
    case NotifyEvent::payment_reminder: return QStringLiteral("payment_reminder");
    case NotifyEvent::prices_unreadable: return QStringLiteral("prices_unreadable");
    case NotifyEvent::prices_readable: return QStringLiteral("prices_readable");
    case NotifyEvent::page_crashed: return QStringLiteral("page_crashed");
    case NotifyEvent::page_recovered: return QStringLiteral("page_recovered");
    case NotifyEvent::page_signed_out: return QStringLiteral("page_signed_out");
    case NotifyEvent::limit_reached: return QStringLiteral("limit_reached");
    case NotifyEvent::journal_not_writable: return QStringLiteral("journal_not_writable");
    case NotifyEvent::journal_writable: return QStringLiteral("journal_writable");
    case NotifyEvent::program_started: return QStringLiteral("program_started");
    case NotifyEvent::program_stopped: return QStringLiteral("program_stopped");
    case NotifyEvent::daily_summary: return QStringLiteral("daily_summary");
    case NotifyEvent::test: return QStringLiteral("test");
    case NotifyEvent::remote_reply: return QStringLiteral("remote_reply");
    }
    // Reached only for a value outside the enumerators, which gives an empty name.
    return {};
}

QString notify_channel_name(NotifyChannelKind channel)
{
    // Every kind other than telegram is named "webhook".
    return channel == NotifyChannelKind::telegram ? QStringLiteral("telegram") : QStringLiteral("webhook");
}

const QList<NotifyEventKey>& notify_event_keys()
{
    // Built once, on the first call. This order is both the window's listing order and the order
    // in which write_notify_section writes the mode keys. purchase_paid, prices_readable and
    // journal_writable have no entry of their own.
    static const QList<NotifyEventKey> keys = {
        {QStringLiteral("purchase_decided"), QStringLiteral("Решено купить")},
        {QStringLiteral("purchase_confirmed"), QStringLiteral("Куплено (и оплата отмечена)")},
        {QStringLiteral("payment_reminder"), QStringLiteral("Напоминание об оплате")},
        {QStringLiteral("prices_unreadable"), QStringLiteral("Цены не читаются (и снова читаются)")},
        {QStringLiteral("page_crashed"), QStringLiteral("Страница упала")},
        {QStringLiteral("page_recovered"), QStringLiteral("Страница восстановлена")},
        {QStringLiteral("page_signed_out"), QStringLiteral("Выход из аккаунта")},
        {QStringLiteral("limit_reached"), QStringLiteral("Достигнут предел")},
        {QStringLiteral("journal_not_writable"), QStringLiteral("Журнал не записывается (и снова пишется)")},
        {QStringLiteral("program_started"), QStringLiteral("Программа запущена")},
        {QStringLiteral("program_stopped"), QStringLiteral("Программа остановлена")},
        {QStringLiteral("daily_summary"), QStringLiteral("Итоги дня")},
    };
    return keys;
}

QString event_key_of(NotifyEvent event)
{
    // A return to normal shares its alarm's key, so one setting governs both. For example,
    // prices_readable follows telegram_prices_unreadable.
    switch (event) {
    case NotifyEvent::purchase_paid: return QStringLiteral("purchase_confirmed");
    case NotifyEvent::prices_readable: return QStringLiteral("prices_unreadable");
    case NotifyEvent::journal_writable: return QStringLiteral("journal_not_writable");
    case NotifyEvent::test:
    // test and remote_reply map to no key, so mode() always answers on for them.
    case NotifyEvent::remote_reply: return {};
    default: return notify_event_name(event);
    }
}

NotifyMode default_mode(NotifyChannelKind channel, const QString& event_key)
{
    // The webhook gets every event with sound by default. Telegram sends the five routine events
    // silently: daily_summary defaults to silent there and page_crashed to on.
    if (channel == NotifyChannelKind::webhook)
        return NotifyMode::on;
    static const QStringList quiet = {QStringLiteral("purchase_decided"), QStringLiteral("page_recovered"),
                                      QStringLiteral("program_started"), QStringLiteral("program_stopped"),
                                      QStringLiteral("daily_summary")};
    return quiet.contains(event_key) ? NotifyMode::silent : NotifyMode::on;
}

QString notify_mode_text(NotifyMode mode)
{
    switch (mode) {
    case NotifyMode::off: return QStringLiteral("off");
    case NotifyMode::silent: return QStringLiteral("silent");
    case NotifyMode::on: return QStringLiteral("on");
    }
    return {};
}

NotifyMode NotifySettings::mode(NotifyChannelKind channel, NotifyEvent event) const
{
    const QString key = event_key_of(event);
    return key.isEmpty() ? NotifyMode::on : key_mode(channel, key);
}

NotifyMode NotifySettings::key_mode(NotifyChannelKind channel, const QString& event_key) const
{
    // The key is "<channel>_<event key>", for example telegram_purchase_decided. An entry in modes
    // wins over the channel's default.
    return modes.value(notify_channel_name(channel) + u'_' + event_key, default_mode(channel, event_key));
}

void NotifySettings::set_mode(NotifyChannelKind channel, const QString& event_key, NotifyMode mode)
{
    modes.insert(notify_channel_name(channel) + u'_' + event_key, mode);
}

QString NotifySettings::machine_name() const
{
    // A name of only whitespace counts as none and falls back to the host name.
    const QString name = machine.trimmed();
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

QStringList notify_settings_problems(const NotifySettings& notify)
{
    QStringList problems;
    // An empty webhook address passes, since it means no webhook. telegram_api is checked even
    // when empty, so an empty value is reported.
    if (!notify.webhook_url.isEmpty() && !is_web_address(notify.webhook_url))
        problems << QStringLiteral("webhook_url: нужен адрес http:// или https://");
    if (!is_web_address(notify.telegram_api))
        problems << QStringLiteral("telegram_api: нужен адрес http:// или https://");
    bool whole = false;
    // The chat passes if it parses as a whole number (negative group ids included), if it starts
    // with @, or if it is empty, which means no Telegram.
    notify.telegram_chat.toLongLong(&whole);
    if (!notify.telegram_chat.isEmpty() && !whole && !notify.telegram_chat.startsWith(u'@'))
        problems << QStringLiteral("telegram_chat: нужен номер чата (или @канал)");
    return problems;
}

NotifySettings read_notify_section(const SettingsFile& settings)
{
    NotifySettings notify;
    QStringList unreadable;
    const auto read = [&settings](const QString& key) { return settings.read_setting(kSection, key, kAbsent); };
    // Absent and empty both count as nothing set, so a number or flag left blank keeps its default
    // without being called unreadable.
    const auto present = [](const QString& value) { return !value.isEmpty() && value != kAbsent; };
    const auto text = [&](const QString& key, QString& into) {
        const QString value = read(key);
        if (value != kAbsent)
            into = value;
    };
    const auto number = [&](const QString& key, int& into, int low, int high) {
        const QString value = read(key);
        if (!present(value))
            return;
        const std::optional<int> n = parse_int(value);
        // A value that is not an integer, or lies outside [low, high], is listed and the field
        // keeps its default. For example, payment_minutes=0 is below 1, so it stays 15.
        if (n && *n >= low && *n <= high)
            into = *n;
        else
            unreadable << key + u'=' + value;
    };
    const auto flag = [&](const QString& key, bool& into) {
        const QString value = read(key);
        if (!present(value))
            return;
        // Only the exact texts "0" and "1" are accepted. "true" or "yes" are listed as unreadable.
        if (value == QLatin1String("0") || value == QLatin1String("1"))
            into = value == QLatin1String("1");
        else
            unreadable << key + u'=' + value;
    };

    text(QStringLiteral("webhook_url"), notify.webhook_url);
    text(QStringLiteral("telegram_api"), notify.telegram_api);
    // An empty telegram_api in the file is replaced with the built-in address instead of being
    // kept empty.
    if (notify.telegram_api.isEmpty())
        notify.telegram_api = NotifySettings().telegram_api;
    text(QStringLiteral("telegram_chat"), notify.telegram_chat);
    text(QStringLiteral("machine"), notify.machine);
    text(QStringLiteral("telegram_token_store"), notify.token_store);
    number(QStringLiteral("payment_minutes"), notify.payment_minutes, 1, 1440);
    number(QStringLiteral("max_unpaid"), notify.max_unpaid, 0, 100);
    // -1 is accepted and means no daily summary.
    number(QStringLiteral("summary_hour"), notify.summary_hour, -1, 23);
    flag(QStringLiteral("remote"), notify.remote);
    flag(QStringLiteral("via_proxy"), notify.via_proxy);
    // Only the keys of notify_event_keys are read, for both channels. A value other than on,
    // silent or off is listed, and the key stays out of modes, so it takes default_mode.
    for (const NotifyChannelKind channel : {NotifyChannelKind::telegram, NotifyChannelKind::webhook}) {
        for (const NotifyEventKey& event : notify_event_keys()) {
            const QString key = notify_channel_name(channel) + u'_' + event.key;
            const QString value = read(key);
            if (!present(value))
                continue;
            if (value == QLatin1String("on"))
                notify.modes.insert(key, NotifyMode::on);
            else if (value == QLatin1String("silent"))
                notify.modes.insert(key, NotifyMode::silent);
            else if (value == QLatin1String("off"))
                notify.modes.insert(key, NotifyMode::off);
            else
                unreadable << key + u'=' + value;
        }
    }
    // The error is raised only after every key has been read, and it names each bad key=value
    // pair, joined with commas.
    if (!unreadable.isEmpty())
        throw HandlerError(QStringLiteral("Настройки уведомлений в файле настроек не прочитаны (%1): оставлены "
                                          "значения по умолчанию")
                               .arg(unreadable.join(QStringLiteral(", "))));
    return notify;
}

void write_notify_section(const SettingsFile& settings, const NotifySettings& notify)
{
    const auto write = [&](const QString& key, const QString& value) { settings.write_setting(kSection, value, key); };
    write(QStringLiteral("webhook_url"), notify.webhook_url);
    write(QStringLiteral("telegram_api"), notify.telegram_api);
    write(QStringLiteral("telegram_chat"), notify.telegram_chat);
    write(QStringLiteral("payment_minutes"), QString::number(notify.payment_minutes));
    write(QStringLiteral("max_unpaid"), QString::number(notify.max_unpaid));
    write(QStringLiteral("remote"), notify.remote ? QStringLiteral("1") : QStringLiteral("0"));
    write(QStringLiteral("via_proxy"), notify.via_proxy ? QStringLiteral("1") : QStringLiteral("0"));
    write(QStringLiteral("machine"), notify.machine);
    write(QStringLiteral("summary_hour"), QString::number(notify.summary_hour));
    // token_store is written only when set, so an empty one leaves any key already in the file as
    // it was.
    if (!notify.token_store.isEmpty())
        write(QStringLiteral("telegram_token_store"), notify.token_store);
    // Each mode is written with its effective value, defaults included, so after a save the file
    // lists every event key for both channels.
    for (const NotifyChannelKind channel : {NotifyChannelKind::telegram, NotifyChannelKind::webhook}) {
        for (const NotifyEventKey& event : notify_event_keys()) {
            write(notify_channel_name(channel) + u'_' + event.key,
                  notify_mode_text(notify.key_mode(channel, event.key)));
        }
    }
}

}  // namespace rx42
