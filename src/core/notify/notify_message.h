#pragma once

#include "core/events/robot_events.h"
#include "core/notify/notify_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace rx42 {

// One message to the owner, as every channel sends it.
struct NotifyMessage {
    // When a channel's queue is full, the lowest priority goes first; a purchase never goes.
    enum class Priority { low, normal, purchase };

    NotifyEvent event = NotifyEvent::test;
    Priority priority = Priority::normal;
    bool silent = false;
    QDateTime time;        // local time of the event
    QString text;          // what the owner reads: the header line (machine, run) and the event
    QString machine;
    QString run;           // the journal's run number, empty without a journal
    bool practice = false;
    // A purchase's fields; empty for other events.
    QString currency;
    QString price;
    QString amount;
    QString spread;
    QDateTime pay_by;
    qint64 purchase_id = 0;  // an unpaid purchase: Telegram shows an "Оплачено" button for it
};

// Where the message comes from, as its first line says it: "rx42 · <machine> · запуск <run>",
// with " · практика" in a practice run.
struct NotifyOrigin {
    QString machine;
    QString run;
    bool practice = false;
};

// The message for an event; `body` is its text after the header line.
NotifyMessage make_notify_message(NotifyEvent event, const QString& body, const NotifyOrigin& origin,
                                  const QDateTime& time);
NotifyMessage make_purchase_message(NotifyEvent event, const PurchaseEvent& purchase, const NotifyOrigin& origin,
                                    const QDateTime& time);
NotifyMessage::Priority notify_priority(NotifyEvent event);

// The texts of purchase events (also the tray's): "Куплено: ETH по 95.00, спред 1.00. Оплатить до 14:35".
QString purchase_text(NotifyEvent event, const PurchaseEvent& purchase, const QDateTime& now);
// A pay-by time as the owner reads it: "14:35", or "14.12 00:05" on another day than `now`.
QString pay_by_text(const QDateTime& pay_by, const QDateTime& now);
// ISO 8601 with the offset from UTC: "2026-12-13T14:35:00+03:00".
QString iso_time_with_offset(const QDateTime& time);

// The webhook's JSON body: event, time, currency, price, amount, spread, pay_by, run, machine,
// practice, silent, text (fields without a value are null).
QByteArray webhook_body(const NotifyMessage& message);

}  // namespace rx42

Q_DECLARE_METATYPE(rx42::NotifyMessage)
