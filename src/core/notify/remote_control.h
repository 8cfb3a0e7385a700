#pragma once

#include "core/automation/trading_automation.h"

#include <QObject>
#include <QString>

#include <optional>

namespace rx42 {

// One update of the Telegram bot, as the poller read it: a message's text, or the data of a
// pressed inline button.
struct RemoteUpdate {
    qint64 update_id = 0;
    QString chat;           // the chat id, as text
    QString from;           // the sender's user name or id
    QString text;           // a message's text
    QString callback_id;    // an inline button's query id
    QString callback_data;  // an inline button's data ("paid:<id>")
};

// The remote commands from the one configured chat: /status, /pause, /resume, /stop and /paid
// (also the purchase message's "Оплачено" button). No command buys, or changes a threshold, a
// limit or an address. Updates from any other chat are ignored, recorded in the journal and in the
// protocol (once per chat).
class RemoteControl final : public QObject {
    Q_OBJECT
public:
    RemoteControl(TradingAutomation& robot, const TradingControls& controls, QObject* parent = nullptr);

    void set_chat(const QString& chat) { chat_ = chat.trimmed(); }

    // The answer to send back; nullopt for an update that gets none (another chat's).
    std::optional<QString> handle(const RemoteUpdate& update);
    QString status_text() const;

    static QString callback_data_for(qint64 purchase_id);

signals:
    // An update from a chat that is not the configured one.
    void foreign_update(const rx42::RemoteUpdate& update);

private:
    QString paid(const QString& argument, const QString& how);

    TradingAutomation& robot_;
    TradingControls controls_;
    QString chat_;
};

}  // namespace rx42
