#pragma once

#include "core/settings/settings_file.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace rx42 {

// What a notification is about. Its name (notify_event_name) is the webhook body's "event".
enum class NotifyEvent {
    purchase_decided,
    purchase_confirmed,
    purchase_paid,
    payment_reminder,
    prices_unreadable,
    prices_readable,
    page_crashed,
    page_recovered,
    page_signed_out,
    limit_reached,
    journal_not_writable,
    journal_writable,
    program_started,
    program_stopped,
    daily_summary,
    test,          // the window's "Проверить"
    remote_reply,  // an answer to a remote command
};
QString notify_event_name(NotifyEvent event);

enum class NotifyChannelKind { telegram, webhook };
QString notify_channel_name(NotifyChannelKind channel);

// Per event and channel: delivered with sound, without (Telegram's disable_notification; the
// webhook's "silent": true), or not at all.
enum class NotifyMode { off, silent, on };

// The settings file's section "notify". Keys (a file without them gives the defaults):
//   webhook_url           the webhook's address (http or https); empty: no webhook
//   telegram_api          the Bot API's base address, default https://api.telegram.org
//   telegram_chat         the chat id the bot writes to and obeys; empty: no Telegram
//   payment_minutes       the seller's payment window, 1 to 1440, default 15
//   max_unpaid            unpaid purchases that stop new purchase chains, 0 (no guard) to 100, default 1
//   remote                1: obey /status, /pause, /resume, /stop, /paid from the chat; default 0
//   via_proxy             1: the channels go through the browser's proxy; default 0
//   machine               the name the messages give for this computer; default its host name
//   summary_hour          the hour of the daily summary, 0 to 23; -1 or empty: none; default -1
//   telegram_token_store  where the bot token was put: "keychain" or "file" (never the token)
//   telegram_<event>, webhook_<event>   on, silent or off, for the events of notify_event_keys()
// The bot token is never a key of the file.
struct NotifySettings {
    static constexpr int kDefaultPaymentMinutes = 15;
    static constexpr int kDefaultMaxUnpaid = 1;

    QString webhook_url;
    QString telegram_api = QStringLiteral("https://api.telegram.org");
    QString telegram_chat;
    int payment_minutes = kDefaultPaymentMinutes;
    int max_unpaid = kDefaultMaxUnpaid;
    bool remote = false;
    bool via_proxy = false;
    QString machine;
    int summary_hour = -1;
    QString token_store;
    // Keyed by "<channel>_<event key>"; absent keys take default_mode().
    QMap<QString, NotifyMode> modes;

    NotifyMode mode(NotifyChannelKind channel, NotifyEvent event) const;
    NotifyMode key_mode(NotifyChannelKind channel, const QString& event_key) const;
    void set_mode(NotifyChannelKind channel, const QString& event_key, NotifyMode mode);
    // The machine's name as messages give it (the host name when none is set).
    QString machine_name() const;
};

// The event keys of the settings, in the order the window lists them, with their captions; each
// covers the events event_key_of() maps to it (a return or an all-clear goes with its alarm).
struct NotifyEventKey {
    QString key;
    QString caption;
};
const QList<NotifyEventKey>& notify_event_keys();
// The key that governs `event`; empty for events that are always sent (test, remote_reply).
QString event_key_of(NotifyEvent event);
NotifyMode default_mode(NotifyChannelKind channel, const QString& event_key);
QString notify_mode_text(NotifyMode mode);

// Reads the section. A value that cannot be read keeps its default and is named in the HandlerError
// thrown after every other key was read.
NotifySettings read_notify_section(const SettingsFile& settings);
// Writes every key of the section. Throws HandlerError("Unable to write to <path>").
void write_notify_section(const SettingsFile& settings, const NotifySettings& notify);
// Problems of values typed in the window (an address that is no http(s) address, ...); empty: none.
QStringList notify_settings_problems(const NotifySettings& notify);

}  // namespace rx42
