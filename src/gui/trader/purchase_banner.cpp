/*
 * Shows a strip above a page panel about the oldest unpaid purchase, with a button that emits
 * paid_clicked for that purchase's id. show_unpaid_at sets the text and shown_id_, then set_up
 * moves the panel's top down by kBannerHeight when the banner appears and gives the room back when
 * it goes. room_ records the height currently taken. An event filter on the panel calls
 * follow_panel on every move or resize, so the banner stays just above the panel.
 */
#include "gui/trader/purchase_banner.h"

#include "core/notify/notify_message.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace rx42 {

namespace {

// This height in pixels sets both the banner's height and how far the panel is shifted.
constexpr int kBannerHeight = 34;

}  // namespace

PurchaseBanner::PurchaseBanner(QWidget* page_panel, QWidget* parent)
    : QFrame(parent)
    , panel_(page_panel)
{
    setObjectName(QStringLiteral("pnl_purchase_banner"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#pnl_purchase_banner { background: #fff3cd; border: 2px solid #d9822b; }"
                                 "#pnl_purchase_banner QLabel { color: #3d2a00; font-weight: bold; }"));
    lbl_text_ = new QLabel(this);
    lbl_text_->setObjectName(QStringLiteral("lbl_purchase_banner"));
    lbl_text_->setTextFormat(Qt::PlainText);
    lbl_text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    btn_paid_ = new QPushButton(QStringLiteral("Оплачено"), this);
    btn_paid_->setObjectName(QStringLiteral("btn_purchase_paid"));
    btn_paid_->setToolTip(QStringLiteral("Отметить покупку оплаченной (как /paid в Telegram)"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 4, 2);
    row->addWidget(lbl_text_, 1);
    row->addWidget(btn_paid_);
    connect(btn_paid_, &QPushButton::clicked, this, [this]() {
        // A shown_id_ of 0 means nothing is shown, so a click then emits nothing.
        if (shown_id_ != 0)
            emit paid_clicked(shown_id_);
    });
    // Without a panel there is no filter, and follow_panel never places the banner.
    if (panel_)
        panel_->installEventFilter(this);
    hide();
}

QString PurchaseBanner::purchase_text(const PurchaseEvent& purchase, const QDateTime& now)
{
    const QString amount = purchase.amount.isEmpty() ? QStringLiteral("сумма не прочитана")
                                                     : purchase.amount + QStringLiteral(" RUB");
    // As the notifications say it: the time alone on its day, the date too on any other.
    QString pay_by = pay_by_text(purchase.pay_by, now);
    // The deadline is compared with the given `now`, not the clock, so show_unpaid_at fully fixes
    // the text.
    if (purchase.pay_by < now)
        pay_by += QStringLiteral(" (прошло)");
    return QStringLiteral("Куплено: %1 по %2, %3 - оплатите до %4")
        .arg(purchase.currency.isEmpty() ? QStringLiteral("—") : purchase.currency,
             purchase.price.isEmpty() ? QStringLiteral("—") : purchase.price, amount, pay_by);
}

QString PurchaseBanner::text() const
{
    return lbl_text_->text();
}

void PurchaseBanner::show_unpaid(const QList<PurchaseEvent>& unpaid)
{
    show_unpaid_at(unpaid, QDateTime::currentDateTime());
}

void PurchaseBanner::show_unpaid_at(const QList<PurchaseEvent>& unpaid, const QDateTime& now)
{
    if (unpaid.isEmpty()) {
        shown_id_ = 0;
        lbl_text_->clear();
        set_up(false);
        return;
    }
    // The first item of the caller's list is the one shown. With three unpaid items, the count "
    // 3" is appended.
    const PurchaseEvent& oldest = unpaid.constFirst();
    shown_id_ = oldest.id;
    QString text = purchase_text(oldest, now);
    if (unpaid.size() > 1)
        text += QStringLiteral(" (не оплачено покупок: %1)").arg(unpaid.size());
    lbl_text_->setText(text);
    set_up(true);
}

void PurchaseBanner::set_up(bool up)
{
    // When the state does not change, only the position is refreshed.
    if (up == (room_ != 0)) {
        follow_panel();
        return;
    }
    if (panel_) {
        const QRect g = panel_->geometry();
        // Showing moves the panel's top down by 34 and shrinks its height by 34: y=100, h=500
        // becomes y=134, h=466. Hiding uses -room_ to move the top back up and restore the height.
        const int room = up ? kBannerHeight : -room_;
        room_ = up ? kBannerHeight : 0;
        panel_->setGeometry(g.x(), g.y() + room, g.width(), qMax(0, g.height() - room));
    } else {
        room_ = up ? kBannerHeight : 0;
    }
    setVisible(up);
    follow_panel();
}

void PurchaseBanner::follow_panel()
{
    if (!panel_ || room_ == 0)
        return;
    const QRect g = panel_->geometry();
    // The banner spans the panel's width just above its top; raise keeps it over its siblings.
    setGeometry(g.x(), g.y() - room_, g.width(), room_);
    raise();
}

bool PurchaseBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        follow_panel();
    // The event is always passed on; the banner only reacts to it.
    return QFrame::eventFilter(watched, event);
}

}  // namespace rx42
