/*
 * Keeps the live purchases not yet paid and announces every change through RobotEvents. confirmed
 * stamps a purchase's pay-by time and records it in the journal, or in memory under a negative id
 * when that write fails. mark_paid removes one purchase, and hold_reason weighs the pause and
 * max_unpaid against the list.
 */
#include "core/events/unpaid_purchases.h"

namespace rx42 {

UnpaidPurchases::UnpaidPurchases(RobotEvents& events, std::function<QDateTime()> now)
    : events_(events)
    , now_(now ? std::move(now) : std::function<QDateTime()>([]() { return QDateTime::currentDateTime(); }))
{
}

void UnpaidPurchases::attach_journal(std::unique_ptr<NotifyJournal> journal, bool practice)
{
    journal_ = std::move(journal);
    practice_ = practice;
    // Rows read from the journal replace the list, followed by the memory-only purchases (negative
    // ids). With no journal or a failed read the list stays as it is, and it is announced either
    // way.
    if (const auto rows = journal_ ? journal_->unpaid(practice) : std::nullopt) {
        QList<PurchaseEvent> kept;
        for (const PurchaseEvent& p : unpaid_) {
            if (p.id < 0)
                kept.append(p);
        }
        unpaid_ = QList<PurchaseEvent>(rows->begin(), rows->end()) + kept;
    }
    emit events_.unpaid_changed(unpaid_);
}

PurchaseEvent UnpaidPurchases::confirmed(PurchaseEvent purchase)
{
    if (!purchase.confirmed_at.isValid())
        purchase.confirmed_at = now_();
    if (purchase.dry_run) {
        purchase.pay_by = QDateTime();
        return purchase;
    }
    // Confirmed at 10:00 with 15 payment minutes, the purchase must be paid by 10:15.
    purchase.pay_by = purchase.confirmed_at.addSecs(qint64(payment_minutes_) * 60);
    purchase.id = journal_ ? journal_->add_unpaid(purchase, practice_) : 0;
    // With no journal, or a row the journal did not write, the ids run -1, then -2, and so on.
    if (purchase.id == 0)
        purchase.id = --memory_ids_;
    unpaid_.append(purchase);
    emit events_.unpaid_changed(unpaid_);
    return purchase;
}

bool UnpaidPurchases::mark_paid(qint64 id, const QString& how)
{
    int index = -1;
    for (int i = 0; i < unpaid_.size() && index < 0; ++i) {
        // Id 0 matches the first entry in the list.
        if (id == 0 || unpaid_[i].id == id)
            index = i;
    }
    if (index < 0)
        return false;
    PurchaseEvent paid = unpaid_[index];
    // A failed mark with an empty error() still counts as paid, and negative ids never touch the
    // journal.
    if (paid.id > 0 && journal_ && !journal_->mark_paid(paid.id, now_().toMSecsSinceEpoch(), how)
        && !journal_->error().isEmpty())
        return false;  // not written: still unpaid, so that the guard does not lift on a mark it may forget
    unpaid_.removeAt(index);
    paid.paid_how = how;
    emit events_.purchase_paid(paid);
    emit events_.unpaid_changed(unpaid_);
    return true;
}

std::optional<QString> UnpaidPurchases::hold_reason() const
{
    if (paused_)
        return QStringLiteral("робот на паузе");
    if (max_unpaid_ > 0 && unpaid_.size() >= max_unpaid_)
        return QStringLiteral("не оплачено покупок: %1 (не больше %2)").arg(unpaid_.size()).arg(max_unpaid_);
    return std::nullopt;
}

void UnpaidPurchases::set_paused(bool paused)
{
    if (paused_ == paused)
        return;
    paused_ = paused;
    emit events_.paused_changed(paused_);
}

}  // namespace rx42
