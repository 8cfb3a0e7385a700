/*
 * Answers the Telegram chat's commands and button presses for the robot. handle() acts only on
 * updates from the set chat: it turns a "paid:<id>" button or a /status, /pause, /resume, /stop or
 * /paid command into an action on the robot, and returns the reply text. Pausing and marking a
 * payment go through robot_.unpaid(), and /stop runs the stop through run_handler. status_text
 * builds a summary of several lines from the checkboxes, the protocol records, the journal and the
 * unpaid list.
 */
#include "core/notify/remote_control.h"

#include "core/common/handler_guard.h"
#include "core/common/int_text.h"
#include "core/notify/notify_message.h"

namespace rx42 {

RemoteControl::RemoteControl(TradingAutomation& robot, const TradingControls& controls, QObject* parent)
    : QObject(parent)
    , robot_(robot)
    , controls_(controls)
{
}

QString RemoteControl::callback_data_for(qint64 purchase_id)
{
    // Paired with handle(): the button's data, for example "paid:42", comes back, and the text
    // after the five-character prefix is passed to paid() as its argument.
    return QStringLiteral("paid:%1").arg(purchase_id);
}

std::optional<QString> RemoteControl::handle(const RemoteUpdate& update)
{
    // With no chat set, or for an update from another chat, no command runs. The update goes out
    // through foreign_update and there is no reply.
    if (chat_.isEmpty() || update.chat != chat_) {
        emit foreign_update(update);
        return std::nullopt;
    }
    if (!update.callback_data.isEmpty()) {
        if (update.callback_data.startsWith(QLatin1String("paid:")))
            return paid(update.callback_data.mid(5), QStringLiteral("telegram"));
        return QStringLiteral("Неизвестная кнопка");
    }
    // "/cmd@botname args"
    QString text = update.text.trimmed();
    // Only the first word is the command, with any @suffix cut off and the case folded, so
    // "/Status@bot" matches /status. Everything after the first space is the argument.
    QString command = text.section(u' ', 0, 0).section(u'@', 0, 0).toLower();
    const QString argument = text.section(u' ', 1).trimmed();
    if (command == QLatin1String("/status"))
        return status_text();
    if (command == QLatin1String("/pause")) {
        robot_.unpaid().set_paused(true);
        robot_.writelog(QStringLiteral("Пауза по команде из Telegram: новых покупок не будет до /resume"));
        return QStringLiteral("Пауза: новых покупок не будет до /resume");
    }
    if (command == QLatin1String("/resume")) {
        robot_.unpaid().set_paused(false);
        robot_.writelog(QStringLiteral("Пауза снята командой из Telegram"));
        return QStringLiteral("Пауза снята");
    }
    if (command == QLatin1String("/stop")) {
        robot_.writelog(QStringLiteral("Стоп по команде из Telegram"));
        run_handler([this]() { robot_.stop_cycle_at_users_request(); });
        return QStringLiteral("Остановлено (кнопка стоп)");
    }
    if (command == QLatin1String("/paid"))
        return paid(argument, QStringLiteral("telegram"));
    // Any other text, plain messages included, gets the list of commands.
    return QStringLiteral("Команды: /status, /pause, /resume, /stop, /paid [номер]");
}

QString RemoteControl::paid(const QString& argument, const QString& how)
{
    qint64 id = 0;
    // An empty argument picks the first purchase in the unpaid list. A given number must be a
    // positive integer, so "0" or "abc" is refused before any lookup.
    if (!argument.isEmpty()) {
        bool ok = false;
        id = argument.toLongLong(&ok);
        if (!ok || id <= 0)
            return QStringLiteral("Номер покупки не понят: %1").arg(argument);
    }
    const QList<PurchaseEvent> before = robot_.unpaid().unpaid();
    PurchaseEvent which;
    for (const PurchaseEvent& p : before) {
        if (id == 0 || p.id == id) {
            which = p;
            break;
        }
    }
    // which.id stays 0 when nothing matched. An empty list and a number that is not in it get
    // different replies.
    if (which.id == 0)
        return before.isEmpty() ? QStringLiteral("Неоплаченных покупок нет")
                                : QStringLiteral("Такой неоплаченной покупки нет");
    // A false result from mark_paid is reported to the chat as the deal journal not being written.
    if (!robot_.unpaid().mark_paid(which.id, how))
        return QStringLiteral("Оплата не отмечена: журнал сделок не записывается");
    robot_.writelog(QStringLiteral("Оплата отмечена (%1): %2 по %3").arg(how, which.currency, which.price));
    // The remaining count is read after marking, so two unpaid purchases before the call give 1.
    return QStringLiteral("Оплата отмечена: %1 по %2; не оплачено ещё %3")
        .arg(which.currency, which.price)
        .arg(robot_.unpaid().unpaid().size());
}

QString RemoteControl::status_text() const
{
    const QDateTime now = QDateTime::currentDateTime();
    QStringList lines;
    // A missing checkbox counts as unchecked.
    const bool cycle = controls_.chbx_auto && controls_.chbx_auto->checked();
    const bool autobuy = controls_.chbx_autobuy && controls_.chbx_autobuy->checked();
    lines << QStringLiteral("Состояние: %1, автопокупка %2%3")
                 .arg(cycle ? QStringLiteral("автомат включен") : QStringLiteral("автомат выключен"),
                      autobuy ? QStringLiteral("включена") : QStringLiteral("выключена"),
                      robot_.unpaid().paused() ? QStringLiteral(", пауза") : QString());
    lines << QStringLiteral("Валюта: %1").arg(robot_.current_currency().isEmpty() ? QStringLiteral("—")
                                                                                  : robot_.current_currency());
    // The newest checked prices, from the records of the protocol (nothing is kept per check here).
    const std::deque<ProtocolRecord>& records = robot_.session_record().records();
    // Walks the records newest first and shows only the first one that has both prices.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->buy.isEmpty() || it->sell.isEmpty())
            continue;
        lines << QStringLiteral("Последние цены (%1, %2): продажа %3, покупка %4, спред %5")
                     .arg(it->currency, it->when.toString(QStringLiteral("HH:mm:ss")), it->sell, it->buy,
                          it->spread.isEmpty() ? QStringLiteral("—") : it->spread);
        break;
    }
    // The session's purchase count is the fallback. When a journal exists and returns a day from
    // local midnight to now, its count replaces it. The end is now plus 1 ms, so a purchase
    // recorded at this very millisecond is counted.
    int today = robot_.purchases().in_session();
    if (NotifyJournal* journal = robot_.unpaid().journal()) {
        const QDateTime start(now.date(), QTime(0, 0));
        if (const auto day = journal->day(start.toMSecsSinceEpoch(), now.toMSecsSinceEpoch() + 1))
            today = day->purchases;
    }
    lines << QStringLiteral("Покупок сегодня: %1").arg(today);
    const QList<PurchaseEvent>& unpaid = robot_.unpaid().unpaid();
    if (unpaid.isEmpty())
        lines << QStringLiteral("Неоплаченных покупок нет");
    // Each unpaid purchase gets a line with its number, which the user can pass to /paid.
    for (const PurchaseEvent& p : unpaid)
        lines << QStringLiteral("Не оплачено №%1: %2 по %3, оплатить до %4")
                     .arg(p.id)
                     .arg(p.currency, p.price, pay_by_text(p.pay_by, now));
    return lines.join(u'\n');
}

}  // namespace rx42
