/*
 * Builds the history tab and pages through the trade journal, newest first, in two lists at once:
 * purchases addressed by a cursor of time and id, and days addressed by a last date. A Page pairs
 * the two, and pages_ keeps every page shown so that "Новее" can step back. show_page reads one
 * extra row of each list to set the more-flags and the next cursor or day that "Старше" uses.
 * Every button, and Enter in the day field, runs its handler through run_handler, which gets the
 * HandlerError thrown here on bad input or a failed read. The journal is read on the first showing
 * only once bind has given a path.
 */
#include "gui/history/history_tab.h"

#include "gui/gui_common/result_table.h"

#include "core/common/atomic_file.h"
#include "core/common/date_text.h"
#include "core/common/dialogs.h"
#include "core/common/handler_guard.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace rx42 {

namespace {

// Tables in this tab also stretch their last column over the width the content leaves.
QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    QTableWidget* t = result_table(parent, name, headers);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// Fills one cell per text from column 0; the row must already exist through setRowCount.
void fill_row(QTableWidget* t, int row, const QStringList& texts)
{
    for (int column = 0; column < texts.size(); ++column)
        t->setItem(row, column, new QTableWidgetItem(texts[column]));
}

// Calls `read_page` until it says there is no more (false) or fails (nullopt).
template <typename Read>
bool read_all(Read read_page)
{
    // Example: pages that say true, true, false give true after three calls; a failure on any call
    // ends the loop at once with false, and rows already collected stay with the caller.
    for (;;) {
        const std::optional<bool> more = read_page();
        if (!more)
            return false;
        if (!*more)
            return true;
    }
}

}  // namespace

HistoryTab::HistoryTab(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HistoryTab1"));
    e_history_day = new QLineEdit(this);
    e_history_day->setObjectName(QStringLiteral("e_history_day"));
    e_history_day->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
    e_history_day->setToolTip(QStringLiteral("День, с конца которого показать историю назад: 13.12.2026 или 2026-12-13; "
                                             "пусто: с последних записей"));
    e_history_day->setMaximumWidth(160);
    btn_history_show = button(this, "btn_history_show", QStringLiteral("Показать"),
                              QStringLiteral("Показать покупки и дни с этого дня назад"));
    btn_history_newer = button(this, "btn_history_newer", QStringLiteral("Новее"), QStringLiteral("Предыдущая страница"));
    btn_history_older = button(this, "btn_history_older", QStringLiteral("Старше"), QStringLiteral("Следующая страница"));
    btn_history_save = button(this, "btn_history_save", QStringLiteral("Сохранить (CSV)"),
                              QStringLiteral("Сохранить покупки и дни с показанного начала назад в файл CSV"));
    // The status can be selected with the mouse, including the journal error that show_page writes
    // here.
    lbl_history_status = new QLabel(this);
    lbl_history_status->setObjectName(QStringLiteral("lbl_history_status"));
    lbl_history_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tbl_history_purchases = table(this, "tbl_history_purchases",
                                  {QStringLiteral("время"), QStringLiteral("запуск"), QStringLiteral("вид"),
                                   QStringLiteral("валюта"), QStringLiteral("цена"), QStringLiteral("сумма, RUB"),
                                   QStringLiteral("спред"), QStringLiteral("оплата"), QStringLiteral("примечание")});
    tbl_history_days = table(this, "tbl_history_days",
                             {QStringLiteral("день"), QStringLiteral("проверок"), QStringLiteral("покупок"),
                              QStringLiteral("пробных"), QStringLiteral("отменено"), QStringLiteral("потрачено, RUB"),
                              QStringLiteral("лучший спред")});

    auto* bar = new QHBoxLayout;
    auto* day_label = new QLabel(QStringLiteral("День"), this);
    day_label->setBuddy(e_history_day);
    bar->addWidget(day_label);
    bar->addWidget(e_history_day);
    bar->addWidget(btn_history_show);
    bar->addSpacing(12);
    bar->addWidget(btn_history_newer);
    bar->addWidget(btn_history_older);
    // The stretch pushes the save button to the right edge.
    bar->addStretch(1);
    bar->addWidget(btn_history_save);

    // Puts a table under its caption in a box without margins, with the table taking all spare
    // height.
    const auto titled = [this](const QString& caption, QWidget* body) {
        auto* box = new QWidget(this);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* title = new QLabel(caption, box);
        title->setBuddy(body);
        layout->addWidget(title);
        layout->addWidget(body, 1);
        return box;
    };
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(titled(QStringLiteral("Покупки"), tbl_history_purchases));
    split->addWidget(titled(QStringLiteral("По дням"), tbl_history_days));
    // The purchases get three parts of the spare height, the days two.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto* tab = new QVBoxLayout(this);
    tab->addLayout(bar);
    tab->addWidget(lbl_history_status);
    tab->addWidget(split, 1);

    // Paging is off until a page shows: show_page enables "Старше", and each show method enables
    // "Новее" only while more than one page is held.
    btn_history_newer->setEnabled(false);
    btn_history_older->setEnabled(false);
    // Each click goes through run_handler, in the same way as Enter in the day field below.
    const auto on_click = [this](QPushButton* b, void (HistoryTab::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler]() { run_handler([this, handler]() { (this->*handler)(); }); });
    };
    on_click(btn_history_show, &HistoryTab::show_from_typed_day);
    on_click(btn_history_newer, &HistoryTab::show_newer);
    on_click(btn_history_older, &HistoryTab::show_older);
    on_click(btn_history_save, &HistoryTab::save_csv);
    connect(e_history_day, &QLineEdit::returnPressed, this, [this]() { run_handler([this]() { show_from_typed_day(); }); });
}

void HistoryTab::bind(Dialogs& dialogs, std::function<QString()> journal_path, std::function<qint64()> now_ms)
{
    dialogs_ = &dialogs;
    journal_path_ = std::move(journal_path);
    // Without a clock the current time is used; the show methods still check now_ms_ for
    // emptiness, because they can run before bind.
    now_ms_ = now_ms ? std::move(now_ms) : std::function<qint64()>([]() { return QDateTime::currentMSecsSinceEpoch(); });
}

void HistoryTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Read when first looked at; afterwards "Показать" reads it again.
    if (!shown_once_ && journal_path_) {
        // Set before the read, so a read that fails is not tried again on a later showing.
        shown_once_ = true;
        run_handler([this]() { show_from_typed_day(); });
    }
}

JournalHistory HistoryTab::history() const
{
    // The journal is opened afresh for each read, at the path the bound function gives now, or an
    // empty path when unbound.
    return JournalHistory(journal_path_ ? journal_path_() : QString());
}

void HistoryTab::show_from_typed_day()
{
    const QString typed = e_history_day->text().trimmed();
    Page page;
    if (typed.isEmpty()) {
        // An empty field shows the days up to today by the bound clock, and purchases from the
        // newest, since purchases_from stays empty.
        page.last_day = QDateTime::fromMSecsSinceEpoch(now_ms_ ? now_ms_() : QDateTime::currentMSecsSinceEpoch()).date();
    } else {
        const std::optional<TypedDate> at = read_typed_date(typed);
        if (!at) {
            // A text that is not understood throws with an example of the accepted form, and the
            // shown pages stay as they were.
            throw HandlerError(QStringLiteral("День не понят: %1. Пример: %2")
                                   .arg(typed, QString::fromUtf8(kDateFieldExample)));
        }
        page.last_day = at->at.date();
        // A day alone: to its end; a time of day: to that time.
        const QDateTime until = at->day_only ? at->at.date().addDays(1).startOfDay() : at->at;
        // A day typed alone gives the start of the following day with id 0 as the cursor, so every
        // purchase of the typed day is before it.
        page.purchases_from = HistoryCursor{until.toMSecsSinceEpoch(), 0};
    }
    // show_page returns true or throws, so pages_ is replaced only when the new first page is on
    // screen; after a failure the old paging remains.
    if (show_page(page))
        pages_ = {page};
    btn_history_newer->setEnabled(pages_.size() > 1);
}

void HistoryTab::show_older()
{
    // Nothing shown yet, or nothing older in either list: the click does nothing.
    if (pages_.empty() || (!more_purchases_ && !more_days_))
        return;
    // Each list that has more goes one page back; one at its end stays.
    Page page = pages_.back();
    if (more_purchases_)
        page.purchases_from = next_purchases_;
    if (more_days_)
        page.last_day = next_day_;
    // The page is pushed only after it shows, so pages_.back() stays the page in the tables.
    if (show_page(page))
        pages_.push_back(page);
    btn_history_newer->setEnabled(pages_.size() > 1);
}

void HistoryTab::show_newer()
{
    if (pages_.size() < 2)
        return;
    // The page before the current one is read from the journal again, not restored from memory.
    const Page newer = pages_[pages_.size() - 2];
    // It is popped only after that page shows; on a failed read the current page stays last.
    if (show_page(newer))
        pages_.pop_back();
    btn_history_newer->setEnabled(pages_.size() > 1);
}

bool HistoryTab::show_page(const Page& page)
{
    const JournalHistory journal = history();
    // One row more than shown tells whether an older page follows.
    const auto purchases = journal.purchases_before(page.purchases_from, JournalHistory::kPurchasesPerPage + 1);
    // Days are read only when purchases were; either failure puts the journal's error in the
    // status and throws before the tables, the flags or the next positions change.
    const auto days = purchases ? journal.days_until(page.last_day, JournalHistory::kDaysPerPage + 1) : std::nullopt;
    if (!purchases || !days) {
        lbl_history_status->setText(QStringLiteral("Журнал сделок не читается: ") + journal.error());
        throw HandlerError(QStringLiteral("Журнал сделок не читается (%1).").arg(journal.error()));
    }
    // This time decides the payment text, that is, whether a pay-by time has passed.
    const qint64 now = now_ms_ ? now_ms_() : QDateTime::currentMSecsSinceEpoch();

    // Reading N+1 rows and getting them all means an older page exists; only N rows are shown.
    more_purchases_ = int(purchases->size()) > JournalHistory::kPurchasesPerPage;
    const int purchase_rows = qMin(int(purchases->size()), JournalHistory::kPurchasesPerPage);
    tbl_history_purchases->setRowCount(purchase_rows);
    for (int row = 0; row < purchase_rows; ++row) {
        const HistoryPurchase& p = (*purchases)[std::size_t(row)];
        fill_row(tbl_history_purchases, row,
                 {screen_date_time_ms(p.at_ms), QString::number(p.run), history_kind_text(p.kind), p.currency, p.price,
                  p.amount.isEmpty() ? QStringLiteral("—") : p.amount, p.spread, history_payment_text(p, now), p.note});
    }
    if (more_purchases_) {
        // The older page starts after the last purchase shown, by its time and id; with nothing
        // more, next_purchases_ keeps its old value, unused because more_purchases_ is false.
        const HistoryPurchase& last = (*purchases)[std::size_t(purchase_rows - 1)];
        next_purchases_ = HistoryCursor{last.at_ms, last.id};
    }

    more_days_ = int(days->size()) > JournalHistory::kDaysPerPage;
    const int day_rows = qMin(int(days->size()), JournalHistory::kDaysPerPage);
    tbl_history_days->setRowCount(day_rows);
    for (int row = 0; row < day_rows; ++row) {
        const HistoryDay& d = (*days)[std::size_t(row)];
        fill_row(tbl_history_days, row,
                 {screen_date(d.day), QString::number(d.checks), QString::number(d.purchases),
                  QString::number(d.dry_purchases), QString::number(d.cancelled), history_spent_text(d),
                  d.best_spread.isEmpty() ? QStringLiteral("—") : d.best_spread});
    }
    // For a last shown day D, the older page of days ends at D minus one day.
    if (more_days_)
        next_day_ = (*days)[std::size_t(day_rows - 1)].day.addDays(-1);

    // When both lists are empty, the status carries only the date; otherwise it carries both
    // counts, each marked when an older page exists.
    QString status = purchase_rows == 0 && day_rows == 0 ? QStringLiteral("В журнале нет записей до %1.")
                                                         : QStringLiteral("До %1: покупок %2%3, дней %4%5.");
    // %1 is filled first, so the counts that follow take %2 to %5 in order.
    status = status.arg(screen_date(page.last_day));
    if (purchase_rows != 0 || day_rows != 0) {
        status = status.arg(purchase_rows)
                     .arg(more_purchases_ ? QStringLiteral(" (есть старше)") : QString())
                     .arg(day_rows)
                     .arg(more_days_ ? QStringLiteral(" (есть старше)") : QString());
    }
    lbl_history_status->setText(status);
    btn_history_older->setEnabled(more_purchases_ || more_days_);
    return true;
}

void HistoryTab::save_csv()
{
    // Unbound, the button does nothing.
    if (!dialogs_)
        return;
    const QString path = dialogs_->save_file_name(
        Dialogs::SaveRequest{QStringLiteral("CSV (*.csv)|*.CSV"), QStringLiteral("csv"), QStringLiteral("история.csv")});
    // A cancelled dialog gives an empty path and writes nothing.
    if (path.isEmpty())
        return;
    // With no page shown yet, saving starts from the newest purchases and today by the system
    // clock, not by the bound clock.
    const Page start = pages_.empty() ? Page{std::nullopt, QDate::currentDate()} : pages_.back();
    const JournalHistory journal = history();
    // Everything from the shown start back, read page by page.
    std::vector<HistoryPurchase> purchases;
    std::optional<HistoryCursor> from = start.purchases_from;
    // Pages here are exactly N rows with no extra row, so a short page is the last; for example,
    // 2N purchases take three reads, the third of them empty.
    const bool purchases_read = read_all([&]() -> std::optional<bool> {
        const auto page = journal.purchases_before(from, JournalHistory::kPurchasesPerPage);
        if (!page)
            return std::nullopt;
        purchases.insert(purchases.end(), page->begin(), page->end());
        if (int(page->size()) < JournalHistory::kPurchasesPerPage)
            return false;
        // The next read starts after the last row of this page.
        from = HistoryCursor{page->back().at_ms, page->back().id};
        return true;
    });
    std::vector<HistoryDay> days;
    QDate until = start.last_day;
    // Days are read only after every purchase was read.
    const bool days_read = purchases_read && read_all([&]() -> std::optional<bool> {
        const auto page = journal.days_until(until, JournalHistory::kDaysPerPage);
        if (!page)
            return std::nullopt;
        days.insert(days.end(), page->begin(), page->end());
        if (int(page->size()) < JournalHistory::kDaysPerPage)
            return false;
        // The next page of days ends the day before the oldest day read so far.
        until = page->back().day.addDays(-1);
        return true;
    });
    // A failure in either list throws and writes no file.
    if (!days_read)
        throw HandlerError(QStringLiteral("Журнал сделок не читается (%1).").arg(journal.error()));
    // Both lists go into one CSV text, written in one step; a failed write throws as well.
    if (!write_file_atomically(path, history_csv(purchases, days)))
        throw HandlerError(QStringLiteral("Unable to write to %1").arg(path));
}

}  // namespace rx42
