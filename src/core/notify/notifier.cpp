/*
 * Turns robot events into notification messages and sends them to the registered channels, each
 * channel getting the mode its settings give that event. Two kinds of Scheduler task are also
 * kept: a payment reminder per unpaid purchase and one daily summary; the destructor cancels them
 * because they capture `this`. Each channel's outcome is written to the journal when one is set,
 * and then emitted again as `delivered`. Time always comes from now_, which defaults to the
 * current local time.
 */
#include "core/notify/notifier.h"

namespace rx42 {

Notifier::Notifier(RobotEvents& events, Scheduler& scheduler, std::function<QDateTime()> now, QObject* parent)
    : QObject(parent)
    , events_(events)
    , scheduler_(scheduler)
    , now_(now ? std::move(now) : std::function<QDateTime()>([]() { return QDateTime::currentDateTime(); }))
{
    // plain and purchase build slots bound to one event kind, so each signal needs only a single
    // connect line.
    const auto plain = [this](NotifyEvent event) {
        return [this, event](const QString& line) { on_event(event, line); };
    };
    const auto purchase = [this](NotifyEvent event) {
        return [this, event](const PurchaseEvent& p) { on_purchase(event, p); };
    };
    connect(&events_, &RobotEvents::program_started, this, [this]() {
        QString body = QStringLiteral("Программа запущена");
        // The unpaid count is the list last received through unpaid_changed.
        if (!unpaid_.isEmpty())
            body += QStringLiteral("; не оплачено покупок: %1").arg(unpaid_.size());
        on_event(NotifyEvent::program_started, body);
    });
    connect(&events_, &RobotEvents::program_stopping, this, [this]() {
        QString body = QStringLiteral("Программа остановлена");
        if (!unpaid_.isEmpty())
            body += QStringLiteral("; не оплачено покупок: %1").arg(unpaid_.size());
        on_event(NotifyEvent::program_stopped, body);
    });
    connect(&events_, &RobotEvents::purchase_decided, this, purchase(NotifyEvent::purchase_decided));
    connect(&events_, &RobotEvents::purchase_confirmed, this, purchase(NotifyEvent::purchase_confirmed));
    connect(&events_, &RobotEvents::purchase_paid, this, purchase(NotifyEvent::purchase_paid));
    // unpaid_changed also reschedules the payment reminders.
    connect(&events_, &RobotEvents::unpaid_changed, this, &Notifier::unpaid_changed);
    connect(&events_, &RobotEvents::watchdog_alarm, this, plain(NotifyEvent::prices_unreadable));
    connect(&events_, &RobotEvents::watchdog_clear, this, plain(NotifyEvent::prices_readable));
    connect(&events_, &RobotEvents::page_crashed, this, plain(NotifyEvent::page_crashed));
    connect(&events_, &RobotEvents::page_recovered, this, plain(NotifyEvent::page_recovered));
    connect(&events_, &RobotEvents::page_signed_out, this, plain(NotifyEvent::page_signed_out));
    connect(&events_, &RobotEvents::limit_reached, this, plain(NotifyEvent::limit_reached));
    connect(&events_, &RobotEvents::journal_not_writable, this, [this](const QString& why) {
        on_event(NotifyEvent::journal_not_writable, QStringLiteral("Журнал сделок не записывается (%1), автопокупка "
                                                                   "выключена")
                                                        .arg(why));
    });
    connect(&events_, &RobotEvents::journal_writable_again, this,
            [this]() { on_event(NotifyEvent::journal_writable, QStringLiteral("Журнал сделок снова записывается")); });
}

Notifier::~Notifier()
{
    // The pending tasks capture `this`, so they are cancelled here.
    for (const Scheduler::TaskId task : std::as_const(reminders_))
        scheduler_.cancel(task);
    if (summary_task_)
        scheduler_.cancel(summary_task_);
}

void Notifier::set_settings(const NotifySettings& settings)
{
    // The hour is compared before it is overwritten. A summary is scheduled when the hour changes,
    // or when none is scheduled yet and a summary is wanted; a negative hour makes
    // schedule_summary cancel the task.
    const bool summary_changed = settings.summary_hour != settings_.summary_hour;
    settings_ = settings;
    if (summary_changed || (!summary_task_ && settings_.summary_hour >= 0))
        schedule_summary();
}

void Notifier::set_origin(const QString& run, bool practice)
{
    run_ = run;
    practice_ = practice;
}

NotifyOrigin Notifier::origin() const
{
    return NotifyOrigin{settings_.machine_name(), run_, practice_};
}

void Notifier::add_channel(MessageChannel* channel)
{
    // Channels are held by QPointer, so a channel deleted elsewhere is skipped later rather than
    // used.
    channels_.append(channel);
    connect(channel, &MessageChannel::outcome, this, &Notifier::record);
    connect(channel, &MessageChannel::problem, this, &Notifier::problem);
}

void Notifier::send(const NotifyMessage& message)
{
    for (const QPointer<MessageChannel>& channel : std::as_const(channels_)) {
        if (!channel || !channel->configured())
            continue;
        // The mode is looked up per channel and event: "off" skips the channel, and "silent" marks
        // the copy that channel gets.
        const NotifyMode mode = settings_.mode(channel->kind(), message.event);
        if (mode == NotifyMode::off)
            continue;
        NotifyMessage copy = message;
        copy.silent = mode == NotifyMode::silent;
        channel->enqueue(copy);
    }
}

void Notifier::on_event(NotifyEvent event, const QString& body)
{
    send(make_notify_message(event, body, origin(), now_()));
}

void Notifier::on_purchase(NotifyEvent event, const PurchaseEvent& purchase)
{
    send(make_purchase_message(event, purchase, origin(), now_()));
}

// The test message ignores the modes. It reports whether any configured channel received it.
bool Notifier::send_test()
{
    bool any = false;
    const NotifyMessage message = make_notify_message(
        NotifyEvent::test, QStringLiteral("Проверка уведомлений: этот канал работает"), origin(), now_());
    for (const QPointer<MessageChannel>& channel : std::as_const(channels_)) {
        if (channel && channel->configured()) {
            channel->enqueue(message);
            any = true;
        }
    }
    return any;
}

// Replies go only to configured telegram channels.
void Notifier::send_reply(const QString& text)
{
    const NotifyMessage message = make_notify_message(NotifyEvent::remote_reply, text, origin(), now_());
    for (const QPointer<MessageChannel>& channel : std::as_const(channels_)) {
        if (channel && channel->configured() && channel->kind() == NotifyChannelKind::telegram)
            channel->enqueue(message);
    }
}

int Notifier::pending() const
{
    int count = 0;
    for (const QPointer<MessageChannel>& channel : channels_)
        count += channel ? channel->pending() : 0;
    return count;
}

void Notifier::abandon_pending()
{
    for (const QPointer<MessageChannel>& channel : std::as_const(channels_)) {
        if (channel)
            channel->abandon(QStringLiteral("программа завершилась"));
    }
}

void Notifier::record(const NotifyMessage& message, const QString& channel, const QString& outcome,
                      const QString& detail)
{
    // Without a journal, the outcome is still emitted but not recorded.
    if (journal_)
        journal_->add_notification(now_().toMSecsSinceEpoch(), channel, notify_event_name(message.event), outcome,
                                   detail, message.text);
    emit delivered(message, channel, outcome, detail);
}

// --- Reminders ----------------------------------------------------------------------------------

void Notifier::unpaid_changed(const QList<PurchaseEvent>& unpaid)
{
    // The list is stored first, so remind() and the start and stop messages see the current list.
    unpaid_ = unpaid;
    QHash<qint64, Scheduler::TaskId> kept;
    for (const PurchaseEvent& p : unpaid) {
        // A purchase that already has a reminder keeps its task unchanged, even if its pay-by time
        // changed.
        if (reminders_.contains(p.id)) {
            kept.insert(p.id, reminders_.take(p.id));
            continue;
        }
        // The reminder falls kReminderBeforeMs before pay_by, measured from now. When that moment
        // has already passed, qMax below makes the reminder fire at once.
        const qint64 due = p.pay_by.toMSecsSinceEpoch() - kReminderBeforeMs - now_().toMSecsSinceEpoch();
        // A payment window of five minutes or less has its pay-by time in the purchase message.
        if (p.pay_by.toMSecsSinceEpoch() - p.confirmed_at.toMSecsSinceEpoch() <= kReminderBeforeMs)
            continue;
        if (p.pay_by.toMSecsSinceEpoch() <= now_().toMSecsSinceEpoch())
            continue;  // past its time: the start message and /status list it
        const qint64 id = p.id;
        kept.insert(id, scheduler_.call_after(qMax<qint64>(0, due), [this, id]() { remind(id); }));
    }
    // Tasks still in reminders_ at this point belong to purchases that are no longer unpaid, so
    // they are cancelled before the kept set replaces the map.
    for (const Scheduler::TaskId task : std::as_const(reminders_))
        scheduler_.cancel(task);
    reminders_ = kept;
}

void Notifier::remind(qint64 id)
{
    // Looks up the current unpaid list, so a purchase that is no longer listed gets no reminder.
    for (const PurchaseEvent& p : std::as_const(unpaid_)) {
        if (p.id == id)
            on_purchase(NotifyEvent::payment_reminder, p);
    }
}

// --- The daily summary --------------------------------------------------------------------------

void Notifier::schedule_summary()
{
    if (summary_task_)
        scheduler_.cancel(summary_task_);
    summary_task_ = 0;
    if (settings_.summary_hour < 0)
        return;
    const QDateTime now = now_();
    // The next time the hour comes round: with hour 20 and now 21:15, that is tomorrow at 20:00;
    // at 19:00 it is today at 20:00.
    QDateTime next(now.date(), QTime(settings_.summary_hour, 0));
    if (next <= now)
        next = next.addDays(1);
    summary_task_ = scheduler_.call_after(now.msecsTo(next), [this]() {
        // summary_task_ is cleared before sending, so schedule_summary does not cancel the task
        // that is running; the summary for the following day is then scheduled.
        summary_task_ = 0;
        send_summary();
        schedule_summary();
    });
}

void Notifier::send_summary()
{
    const QDateTime now = now_();
    const QDateTime day_start(now.date(), QTime(0, 0));
    QString body = QStringLiteral("Итоги дня %1: ").arg(now.date().toString(QStringLiteral("dd.MM.yyyy")));
    // The range runs from midnight up to now, made inclusive with +1 ms. Having no journal, or a
    // failed read, gives the "journal unreadable" body instead of the figures.
    const auto day = journal_ ? journal_->day(day_start.toMSecsSinceEpoch(), now.toMSecsSinceEpoch() + 1) : std::nullopt;
    if (day) {
        body += QStringLiteral("проверок %1, покупок %2, лучший спред %3")
                    .arg(day->checks)
                    .arg(day->purchases)
                    .arg(day->best_spread.isEmpty() ? QStringLiteral("—") : day->best_spread);
    } else {
        body += QStringLiteral("журнал не читается");
    }
    body += QStringLiteral(", не оплачено %1").arg(unpaid_.size());
    on_event(NotifyEvent::daily_summary, body);
}

}  // namespace rx42
