/*
 * Builds the messages that every channel sends. Each event gets a priority and a header line
 * naming the machine, the run and practice mode, followed by its body. Purchase events also carry
 * their fields and Russian texts that include the pay-by time, and webhook_body turns a finished
 * message into compact JSON. make_purchase_message goes through make_notify_message, so purchase
 * messages and plain messages share one header format and one priority rule.
 */
#include "core/notify/notify_message.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace rx42 {

NotifyMessage::Priority notify_priority(NotifyEvent event)
{
    // Purchase confirmations, payments and reminders rank highest, so a full queue keeps them.
    // All-clears and routine events rank low. Every other event, the alarms among them, is normal.
    switch (event) {
    case NotifyEvent::purchase_confirmed:
    case NotifyEvent::purchase_paid:
    case NotifyEvent::payment_reminder:
        return NotifyMessage::Priority::purchase;
    case NotifyEvent::daily_summary:
    case NotifyEvent::page_recovered:
    case NotifyEvent::prices_readable:
    case NotifyEvent::journal_writable:
    case NotifyEvent::program_started:
        return NotifyMessage::Priority::low;
    default:
        return NotifyMessage::Priority::normal;
    }
}

QString iso_time_with_offset(const QDateTime& time)
{
    // An invalid time, such as a pay_by that was never set, gives an empty string. webhook_body
    // turns that into null for pay_by, but "time" is sent as the empty string itself.
    if (!time.isValid())
        return {};
    // Converting to a fixed offset equal to the time's own offset keeps the instant and makes
    // ISODate print the offset. For example, a local time three hours ahead of UTC ends in +03:00.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

QString pay_by_text(const QDateTime& pay_by, const QDateTime& now)
{
    const QDateTime local = pay_by.toLocalTime();
    // The two times are compared by local date. A pay-by at 00:05 tomorrow, with now at 23:55,
    // prints as "dd.MM 00:05" rather than a bare 00:05 that would read as today.
    if (local.date() == now.toLocalTime().date())
        return local.toString(QStringLiteral("HH:mm"));
    return local.toString(QStringLiteral("dd.MM HH:mm"));
}

QString purchase_text(NotifyEvent event, const PurchaseEvent& p, const QDateTime& now)
{
    // The description reads "[currency ]по price[, спред s][, amount RUB]" and empty fields drop
    // out. For example, currency ETH, price 95.00, spread 1.00 and no amount give "ETH по 95.00,
    // спред 1.00".
    QString what = p.currency.isEmpty() ? QString() : p.currency + QLatin1Char(' ');
    what += QStringLiteral("по ") + p.price;
    if (!p.spread.isEmpty())
        what += QStringLiteral(", спред ") + p.spread;
    if (!p.amount.isEmpty())
        what += QStringLiteral(", ") + p.amount + QStringLiteral(" RUB");
    switch (event) {
    case NotifyEvent::purchase_decided:
        return QStringLiteral("Решено купить: ") + what;
    case NotifyEvent::purchase_confirmed:
        // A dry run names no pay-by time, since it only reports what would have been bought.
        if (p.dry_run)
            return QStringLiteral("Пробный прогон - купили бы ") + what;
        return QStringLiteral("Куплено: ") + what + QStringLiteral(". Оплатить до ") + pay_by_text(p.pay_by, now);
    case NotifyEvent::purchase_paid:
        return QStringLiteral("Оплата отмечена: ") + what;
    case NotifyEvent::payment_reminder:
        return QStringLiteral("Не оплачено! ") + what + QStringLiteral(". Оплатить до ") + pay_by_text(p.pay_by, now);
    // Any other event gets the bare description with no prefix.
    default:
        return what;
    }
}

NotifyMessage make_notify_message(NotifyEvent event, const QString& body, const NotifyOrigin& origin,
                                  const QDateTime& time)
{
    NotifyMessage m;
    m.event = event;
    m.priority = notify_priority(event);
    m.time = time;
    m.machine = origin.machine;
    m.run = origin.run;
    m.practice = origin.practice;
    // Empty parts drop out. With no run and no practice, the header is just "rx42 · <machine>".
    QString head = QStringLiteral("rx42 · ") + origin.machine;
    if (!origin.run.isEmpty())
        head += QStringLiteral(" · запуск ") + origin.run;
    if (origin.practice)
        head += QStringLiteral(" · практика");
    m.text = head + QLatin1Char('\n') + body;
    return m;
}

NotifyMessage make_purchase_message(NotifyEvent event, const PurchaseEvent& purchase, const NotifyOrigin& origin,
                                    const QDateTime& time)
{
    NotifyMessage m = make_notify_message(event, purchase_text(event, purchase, time), origin, time);
    m.currency = purchase.currency;
    m.price = purchase.price;
    m.amount = purchase.amount;
    m.spread = purchase.spread;
    m.pay_by = purchase.pay_by;
    // Only a confirmation and a reminder carry the id that gets Telegram's Оплачено button. A
    // decided or paid purchase keeps 0.
    if (event == NotifyEvent::purchase_confirmed || event == NotifyEvent::payment_reminder)
        m.purchase_id = purchase.id;
    return m;
}

QByteArray webhook_body(const NotifyMessage& m)
{
    // Empty optional fields become JSON null. machine, text and the three flags are always written
    // as they stand.
    const auto value = [](const QString& text) { return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text); };
    QJsonObject body;
    body.insert(QStringLiteral("event"), notify_event_name(m.event));
    body.insert(QStringLiteral("time"), iso_time_with_offset(m.time));
    body.insert(QStringLiteral("currency"), value(m.currency));
    body.insert(QStringLiteral("price"), value(m.price));
    body.insert(QStringLiteral("amount"), value(m.amount));
    body.insert(QStringLiteral("spread"), value(m.spread));
    body.insert(QStringLiteral("pay_by"), value(iso_time_with_offset(m.pay_by)));
    body.insert(QStringLiteral("run"), value(m.run));
    body.insert(QStringLiteral("machine"), m.machine);
    body.insert(QStringLiteral("practice"), m.practice);
    body.insert(QStringLiteral("silent"), m.silent);
    body.insert(QStringLiteral("text"), m.text);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

}  // namespace rx42
