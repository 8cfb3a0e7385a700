#pragma once

#include "core/journal/journal_history.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rx42 {

class Dialogs;

// The tab "История": the trade journal read back across runs. Above, the purchase chains (live,
// dry, cancelled; a live purchase paid or not), a page of JournalHistory::kPurchasesPerPage at a
// time, the newest first; below, per day the checks, purchases, money spent where known and the
// best spread, a page of kDaysPerPage days. A day typed into the date field ("13.12.2026" or ISO
// "2026-12-13") shows both from the end of that day back; an empty field, the newest. "Старше"
// and "Новее" page; "Сохранить (CSV)" writes everything from the shown start back to the
// journal's beginning, page by page. Only the shown pages are held.
class HistoryTab final : public QWidget {
    Q_OBJECT
public:
    explicit HistoryTab(QWidget* parent = nullptr);

    // The journal to read and the dialogs for saving and messages; `now` is the clock that
    // decides whether a pay-by time has passed (empty: the current time).
    void bind(Dialogs& dialogs, std::function<QString()> journal_path, std::function<qint64()> now_ms = {});

    // Shows the pages that begin at the day typed (or the newest): what "Показать" does.
    void show_from_typed_day();
    void show_older();
    void show_newer();
    void save_csv();

    QLineEdit* e_history_day = nullptr;
    QPushButton* btn_history_show = nullptr;    // "Показать"
    QPushButton* btn_history_newer = nullptr;   // "Новее"
    QPushButton* btn_history_older = nullptr;   // "Старше"
    QPushButton* btn_history_save = nullptr;    // "Сохранить (CSV)"
    QLabel* lbl_history_status = nullptr;
    QTableWidget* tbl_history_purchases = nullptr;  // time, run, kind, currency, price, amount, spread, payment, note
    QTableWidget* tbl_history_days = nullptr;       // day, checks, purchases, dry, cancelled, spent, best spread

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One page of each: the purchases before `purchases_from` (none: the newest) and the days up
    // to `last_day`.
    struct Page {
        std::optional<HistoryCursor> purchases_from;
        QDate last_day;
    };
    bool show_page(const Page& page);
    JournalHistory history() const;

    Dialogs* dialogs_ = nullptr;
    std::function<QString()> journal_path_;
    std::function<qint64()> now_ms_;
    std::vector<Page> pages_;  // the pages shown so far, the current one last (for "Новее")
    std::optional<HistoryCursor> next_purchases_;  // where the next older page of purchases begins
    QDate next_day_;                               // the day the next older page of days ends with
    bool more_purchases_ = false;
    bool more_days_ = false;
    bool shown_once_ = false;
};

}  // namespace rx42
