#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace rx42 {

// One purchase as the events tell it: decided, confirmed (or, in a dry run, what would have been
// bought), marked paid, or waiting to be paid.
struct PurchaseEvent {
    // The purchase's row among the unpaid purchases of the journal (UnpaidPurchases); 0 when it
    // has none (a dry run, a decision, no journal).
    qint64 id = 0;
    QString currency;
    QString price;   // the buy-side price as a plain decimal ("95.00"), or as read
    QString amount;  // the amount in RUB where the page shows one; empty when it does not
    QString spread;  // sell - buy as a plain decimal; empty when not computable
    QDateTime confirmed_at;  // local time of the confirming click (or the dry run's line)
    QDateTime pay_by;        // confirmed_at plus the payment window; invalid for a decision
    bool dry_run = false;
    // Set for a mark: how it was marked paid ("окно", "telegram").
    QString paid_how;
};

// The robot's events, one object per robot (TradingAutomation::events()). The robot, its page
// recovery, its reading watchdog, its journal and the program's start and end emit them; the
// window, the tray and the notification channels connect to them. Everything is emitted on the
// window thread; a receiver on it runs at once (direct connection) and must not block: the
// channels only queue.
class RobotEvents final : public QObject {
    Q_OBJECT
public:
    explicit RobotEvents(QObject* parent = nullptr);

signals:
    void program_started();
    void program_stopping();

    // A completed buy-side price check (for the status and the daily summary).
    void price_checked(const QString& currency, const QString& sell, const QString& buy, const QString& spread);
    // A check passed: the purchase chain starts (currency, price and spread; no pay-by time).
    void purchase_decided(const rx42::PurchaseEvent& purchase);
    // The confirming click was sent (or, dry_run, the line of what would have been bought).
    void purchase_confirmed(const rx42::PurchaseEvent& purchase);
    // A purchase was marked paid.
    void purchase_paid(const rx42::PurchaseEvent& purchase);
    // The unpaid purchases now, oldest first, after any change (a confirm, a mark, the start).
    void unpaid_changed(const QList<rx42::PurchaseEvent>& unpaid);
    // No purchase chain starts: `why` as the protocol says it (paused, unpaid purchases).
    void purchase_held(const QString& why);
    // Remote or window pause of new purchase chains, and its end.
    void paused_changed(bool paused);

    // The reading watchdog: no completed price check for the minutes set; the next one.
    void watchdog_alarm(const QString& line);
    void watchdog_clear(const QString& line);
    // The page's renderer ended or its main frame failed to load; the page loaded again.
    void page_crashed(const QString& line);
    void page_recovered(const QString& line);
    // The offers gave way to a sign-in form.
    void page_signed_out(const QString& line);
    // A purchase limit stopped purchasing ("автопокупка" unticked).
    void limit_reached(const QString& line);
    // The trade journal refused a write; a write went through again after that.
    void journal_not_writable(const QString& why);
    void journal_writable_again();
};

}  // namespace rx42

Q_DECLARE_METATYPE(rx42::PurchaseEvent)
