#pragma once

#include "core/events/robot_events.h"

#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPointer>

class QLabel;
class QPushButton;

namespace rx42 {

// The banner of the work tab while a purchase waits to be paid: over the page, the oldest unpaid
// purchase ("Куплено: ETH по 95.00, 5000.00 RUB - оплатите до 09:20"), how many more wait, and
// "Оплачено", which asks to mark it paid (paid_clicked; the owner marks it as the notifications
// tab and a remote /paid do, UnpaidPurchases::mark_paid). It stays until no purchase is unpaid,
// across restarts too (the unpaid purchases live in the journal); a dry run's purchases are never
// unpaid and never shown.
//
// The page's panel is placed by hand, in no layout (place_browser_panel keeps its top): while the banner is
// up the panel is moved down by the banner's height and made as much shorter, and given that room
// back when it goes; the banner follows the panel's width.
class PurchaseBanner final : public QFrame {
    Q_OBJECT
public:
    // `page_panel`: the widget the page is shown in, a child of `parent`.
    PurchaseBanner(QWidget* page_panel, QWidget* parent);

    // The unpaid purchases, oldest first (RobotEvents::unpaid_changed): the banner shows the oldest,
    // or goes when there is none. `now` decides whether the pay-by time needs its date.
    void show_unpaid(const QList<rx42::PurchaseEvent>& unpaid);
    void show_unpaid_at(const QList<rx42::PurchaseEvent>& unpaid, const QDateTime& now);
    // The purchase shown (its id among the unpaid purchases); 0 when none.
    qint64 shown_purchase() const { return shown_id_; }
    QString text() const;
    QPushButton* paid_button() const { return btn_paid_; }

    // The banner's text for a purchase.
    static QString purchase_text(const PurchaseEvent& purchase, const QDateTime& now);

signals:
    void paid_clicked(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_up(bool up);
    void follow_panel();

    QPointer<QWidget> panel_;
    QLabel* lbl_text_ = nullptr;
    QPushButton* btn_paid_ = nullptr;
    qint64 shown_id_ = 0;
    int room_ = 0;  // the height taken from the panel while up; 0 while down
};

}  // namespace rx42
