#pragma once

#include "core/journal/replay_report.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

class QChartView;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableWidget;
class QThread;

namespace rx42 {

class Dialogs;

// What the tab starts from: the window's current settings.
struct ReplayDefaults {
    QString journal;
    QStringList currencies;          // every currency the window offers
    QStringList chosen_currencies;   // those ticked there
    QString threshold;
    int fake_low = 0;
    int fake_high = 0;
    int max_per_hour = 0;
    int max_per_session = 0;
    QMap<QString, QString> max_price;
};

// The tab "Что если": the journal's checks decided again with the settings typed here, beside
// what the robot did; a sweep of thresholds as a table and a chart; the results as CSV. The
// replay runs on a thread of its own (the journal opened read-only there), with a progress bar
// and a cancel button; its report comes back to the window thread by a queued call. The figures
// are those of "rx42 --replay" for the same journal and settings (replay_journal makes both).
class ReplayTab : public QWidget {
    Q_OBJECT
public:
    explicit ReplayTab(QWidget* parent = nullptr);
    ~ReplayTab() override;

    // A permissive replay may list hundreds of thousands of purchases: a table shows the first
    // ones and says how many more there are; the saved CSV has them all.
    static constexpr int kMostPurchasesShown = 2000;

    // The window's seams: its dialogs, and the settings to start from (asked on the tab's first
    // sight and again by "Из настроек").
    void bind(Dialogs& dialogs, std::function<ReplayDefaults()> defaults);
    void fill_from_settings();

    // The request the controls describe, or the reason they describe none (shown as it stands).
    std::optional<ReplayRequest> request(bool sweep, QString* problem) const;

    bool running() const { return worker_ != nullptr; }
    const std::optional<ReplayReport>& report() const { return report_; }

    // Controls, named after themselves for tests.
    QLineEdit* e_replay_journal = nullptr;
    QLineEdit* e_replay_from = nullptr;
    QLineEdit* e_replay_to = nullptr;
    QListWidget* lst_replay_currencies = nullptr;
    QLineEdit* e_replay_threshold = nullptr;
    QSpinBox* se_replay_fake1 = nullptr;
    QSpinBox* se_replay_fake2 = nullptr;
    QLineEdit* e_replay_caps = nullptr;
    QSpinBox* se_replay_max_hour = nullptr;
    QSpinBox* se_replay_max_session = nullptr;
    QLineEdit* e_replay_sweep = nullptr;
    QPushButton* btn_replay_defaults = nullptr;  // "Из настроек"
    QPushButton* btn_replay_run = nullptr;       // "Пересчитать"
    QPushButton* btn_replay_sweep = nullptr;     // "Перебрать пороги"
    QPushButton* btn_replay_cancel = nullptr;    // "Отменить"
    QPushButton* btn_replay_save = nullptr;      // "Сохранить (CSV)"
    QProgressBar* pb_replay = nullptr;
    QLabel* lbl_replay_summary = nullptr;
    QTableWidget* tbl_replay_live = nullptr;       // what the robot bought
    QTableWidget* tbl_replay_dry = nullptr;        // what the robot's dry runs would have bought
    QTableWidget* tbl_replay_would = nullptr;      // what these settings would have bought
    QTableWidget* tbl_replay_decisions = nullptr;  // decisions: the robot's, these settings'
    QTableWidget* tbl_replay_sweep = nullptr;      // threshold, purchases, mean spread, decisions
    QChartView* chart_replay_sweep = nullptr;      // purchases and mean spread against the threshold,
                                                   // made by the first sweep

signals:
    void finished();  // a replay ended: shown, cancelled or failed

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void start(bool sweep);
    void cancel();
    void save_csv();
    void progress(double share);
    void done(std::optional<ReplayReport> report, const QString& error);
    void show_report(const ReplayReport& report);
    void show_sweep(const ReplayReport& report);
    // The splitters' widths to the tables' columns, after the tables were filled.
    void fit_to_columns();

    Dialogs* dialogs_ = nullptr;
    std::function<ReplayDefaults()> defaults_;
    bool filled_ = false;
    QWidget* chart_box_ = nullptr;
    QSplitter* side_by_side_ = nullptr;  // what the robot bought, what these settings would have, decisions
    QSplitter* sweep_split_ = nullptr;   // the sweep's table and chart
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic_bool> cancel_;
    std::optional<ReplayReport> report_;
};

}  // namespace rx42
