#pragma once

#include "core/events/robot_events.h"
#include "core/notify/notify_settings.h"

#include <QMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rx42 {

class SpinEdit;

// The tab "Уведомления": the keys of the settings' section "notify", the bot token (kept in the
// secret store or its own file, never shown again), "Проверить", "Записать", and the unpaid
// purchases with their pay-by times and the button that marks one paid. Widgets are named after
// the keys they edit (tests find them by objectName).
class NotifySection final : public QWidget {
    Q_OBJECT
public:
    explicit NotifySection(QWidget* parent = nullptr);

    void show_settings(const NotifySettings& settings);
    // The fields as typed (the token store kept as it was shown).
    NotifySettings typed_settings() const;
    // The token as typed; emptied after it was saved.
    QLineEdit* token_box() const { return e_telegram_token; }
    void show_token_state(const QString& text);
    void show_test_outcome(const QString& text);
    void show_unpaid(const QList<PurchaseEvent>& unpaid);
    void show_paused(bool paused);
    // The selected unpaid purchase, else the oldest; 0 when none.
    qint64 chosen_unpaid() const;

signals:
    void save_clicked();
    void save_token_clicked();
    void test_clicked();
    void mark_paid_clicked();
    void pause_toggled(bool paused);

private:
    QLineEdit* e_webhook_url = nullptr;
    QLineEdit* e_telegram_api = nullptr;
    QLineEdit* e_telegram_chat = nullptr;
    QLineEdit* e_telegram_token = nullptr;
    QLabel* lbl_token_state = nullptr;
    QLineEdit* e_machine = nullptr;
    SpinEdit* se_payment_minutes = nullptr;
    SpinEdit* se_max_unpaid = nullptr;
    SpinEdit* se_summary_hour = nullptr;
    QCheckBox* chbx_remote = nullptr;
    QCheckBox* chbx_notify_proxy = nullptr;
    QMap<QString, QComboBox*> modes_;  // "<channel>_<event key>"
    QLabel* lbl_notify_test = nullptr;
    QTableWidget* tbl_unpaid = nullptr;
    QCheckBox* chbx_pause = nullptr;
    QList<PurchaseEvent> unpaid_;
    QString token_store_;
};

}  // namespace rx42
