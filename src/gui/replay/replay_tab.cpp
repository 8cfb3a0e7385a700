/*
 * Sets up a tab for recalculating a trade journal's checks under other settings, either once or
 * for each threshold of a sweep, and shows the results in tables and a chart. bind supplies the
 * dialogs and a source of defaults that fill_from_settings copies into the fields on first show.
 * start validates the fields through request, then runs replay_journal on a single QThread. That
 * thread posts progress and its final report back to the tab's thread, where done clears the
 * worker and hands the report to show_report or show_sweep. worker_ and cancel_ are the shared
 * state: only one run exists at a time, and the destructor and cancel stop it through the flag.
 */
#include "gui/replay/replay_tab.h"

#include "gui/gui_common/result_table.h"

#include "core/common/atomic_file.h"
#include "core/common/date_text.h"
#include "core/common/dialogs.h"
#include "core/common/handler_guard.h"
#include "core/trading_limits/decimal_price.h"
#include "gui/gui_common/chart_axes.h"

#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QProgressBar>
#include <QScopeGuard>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>
#include <tuple>

namespace rx42 {

namespace {

QTableWidget* table(QWidget* parent, const char* name, const QStringList& headers)
{
    // result_table does the base setup; this wrapper only changes how the table reports its size.
    QTableWidget* t = result_table(parent, name, headers);
    // The table asks for the width of all its columns, so that the splitters give it room for
    // them (fit_to_columns). (A last section stretched to the table's width would make the table
    // ask for the width it has, whatever its columns need.)
    t->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    return t;
}

QLineEdit* line_edit(QWidget* parent, const char* name, const QString& hint, const QString& placeholder = {})
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(hint);
    e->setPlaceholderText(placeholder);
    return e;
}

QSpinBox* count_box(QWidget* parent, const char* name, const QString& hint)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The lower bound 0 also covers the hour and session limits, where 0 means no limit.
    s->setRange(0, 999999);
    s->setToolTip(hint);
    return s;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

QLabel* label(QWidget* parent, const QString& caption, QWidget* buddy)
{
    auto* l = new QLabel(caption, parent);
    l->setBuddy(buddy);
    return l;
}

// The first column stays left-aligned as the row's label; every later cell is right-aligned as a
// figure.
void fill_row(QTableWidget* t, int row, const QStringList& cells)
{
    for (int column = 0; column < cells.size(); ++column) {
        auto* item = new QTableWidgetItem(cells[column]);
        // The cells fill from column 0, so a shorter list leaves the row's later cells as they
        // were.
        if (column > 0)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(row, column, item);
    }
}

// At most kMostPurchasesShown rows are filled, plus one extra row spanning every column that
// counts the rest; with a limit of 500 and 620 purchases, rows 0 to 499 are filled and row 500
// says 120 more.
void fill_purchases(QTableWidget* t, const std::vector<ReplayPurchase>& purchases)
{
    const int shown = int(std::min<std::size_t>(purchases.size(), ReplayTab::kMostPurchasesShown));
    const int more = int(purchases.size()) - shown;
    // Spans from an earlier fill are cleared first, or the old "more" row's span would cover a
    // purchase row.
    t->clearSpans();
    t->setRowCount(shown + (more > 0 ? 1 : 0));
    for (int row = 0; row < shown; ++row) {
        const ReplayPurchase& p = purchases[std::size_t(row)];
        fill_row(t, row, {screen_date_time_ms(p.at_ms), QString::number(p.run), p.currency, p.price, p.sell, p.spread});
    }
    if (more > 0) {
        t->setItem(shown, 0, new QTableWidgetItem(QStringLiteral("... и еще %1 (все - в CSV)").arg(more)));
        t->setSpan(shown, 0, 1, t->columnCount());
    }
}

// The count for a name missing from the list is 0, so a decision that only one side made shows 0
// on the other.
int count_of(const std::vector<std::pair<QString, int>>& decisions, const QString& name)
{
    for (const auto& d : decisions) {
        if (d.first == name)
            return d.second;
    }
    return 0;
}

const QStringList kPurchaseHeaders{QStringLiteral("время"), QStringLiteral("запуск"), QStringLiteral("валюта"),
                                   QStringLiteral("цена"), QStringLiteral("продажа"), QStringLiteral("спред")};

}  // namespace

ReplayTab::ReplayTab(QWidget* parent)
    : QWidget(parent)
{
    build();
}

void ReplayTab::bind(Dialogs& dialogs, std::function<ReplayDefaults()> defaults)
{
    dialogs_ = &dialogs;
    defaults_ = std::move(defaults);
}

// cancel_ is set whenever worker_ is, since start creates both.
ReplayTab::~ReplayTab()
{
    // The worker reads the journal and posts to this tab: it ends before the tab goes.
    if (worker_) {
        // The flag asks replay_journal to stop early; wait then blocks until the thread has
        // returned, so the thread never outlives the tab it posts to.
        cancel_->store(true);
        worker_->wait();
        delete worker_;
    }
}

void ReplayTab::build()
{
    e_replay_journal = line_edit(this, "e_replay_journal", QStringLiteral("Журнал сделок, который пересчитать"));
    e_replay_from = line_edit(this, "e_replay_from",
                              QStringLiteral("Начало (местное время): %1; пусто: с начала журнала")
                                  .arg(QString::fromUtf8(kDateFieldExample)),
                              QString::fromUtf8(kDateFieldPlaceholder));
    e_replay_to = line_edit(this, "e_replay_to",
                            QStringLiteral("Конец (местное время, день целиком): %1; пусто: до конца журнала")
                                .arg(QString::fromUtf8(kDateFieldExample)),
                            QString::fromUtf8(kDateFieldPlaceholder));
    lst_replay_currencies = new QListWidget(this);
    lst_replay_currencies->setObjectName(QStringLiteral("lst_replay_currencies"));
    lst_replay_currencies->setToolTip(QStringLiteral("Валюты, проверки которых пересчитать"));
    lst_replay_currencies->setMaximumHeight(90);
    e_replay_threshold = line_edit(this, "e_replay_threshold",
                                   QStringLiteral("Порог спреда; пусто: порог каждой проверки, как он был"));
    se_replay_fake1 = count_box(this, "se_replay_fake1", QStringLiteral("Фейк - контроль: от"));
    se_replay_fake2 = count_box(this, "se_replay_fake2", QStringLiteral("Фейк - контроль: до"));
    e_replay_caps = line_edit(this, "e_replay_caps", QStringLiteral("Предел цены по валютам; пусто: без предела"),
                              QStringLiteral("ETH=96.50; BNB=300"));
    se_replay_max_hour = count_box(this, "se_replay_max_hour", QStringLiteral("Покупок за час, 0: без предела"));
    se_replay_max_session =
        count_box(this, "se_replay_max_session", QStringLiteral("Покупок за запуск, 0: без предела"));
    e_replay_sweep = line_edit(this, "e_replay_sweep", QStringLiteral("Пороги для перебора: от:до:шаг"),
                               QStringLiteral("20,00:70,00:5,00"));
    btn_replay_defaults = button(this, "btn_replay_defaults", QStringLiteral("Из настроек"),
                                 QStringLiteral("Взять порог, фейк - контроль, валюты и ограничения из настроек окна"));
    btn_replay_run = button(this, "btn_replay_run", QStringLiteral("Пересчитать"),
                            QStringLiteral("Решить проверки журнала заново с этими настройками"));
    btn_replay_sweep = button(this, "btn_replay_sweep", QStringLiteral("Перебрать пороги"),
                              QStringLiteral("Решить проверки журнала заново с каждым порогом перебора"));
    btn_replay_cancel = button(this, "btn_replay_cancel", QStringLiteral("Отменить"), QStringLiteral("Прервать пересчет"));
    btn_replay_cancel->setEnabled(false);
    btn_replay_save = button(this, "btn_replay_save", QStringLiteral("Сохранить (CSV)"),
                             QStringLiteral("Сохранить результаты в файл CSV"));
    pb_replay = new QProgressBar(this);
    pb_replay->setObjectName(QStringLiteral("pb_replay"));
    // The range 0 to 1000 matches the per-mille values that the worker's progress callback posts.
    pb_replay->setRange(0, 1000);
    pb_replay->setValue(0);
    pb_replay->setTextVisible(false);
    lbl_replay_summary = new QLabel(this);
    lbl_replay_summary->setObjectName(QStringLiteral("lbl_replay_summary"));
    lbl_replay_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    tbl_replay_live = table(this, "tbl_replay_live", kPurchaseHeaders);
    tbl_replay_dry = table(this, "tbl_replay_dry", kPurchaseHeaders);
    tbl_replay_would = table(this, "tbl_replay_would", kPurchaseHeaders);
    tbl_replay_decisions = table(this, "tbl_replay_decisions",
                                 {QStringLiteral("решение"), QStringLiteral("робот"), QStringLiteral("эти настройки")});
    tbl_replay_sweep = table(this, "tbl_replay_sweep",
                             {QStringLiteral("порог"), QStringLiteral("покупки"), QStringLiteral("средний спред"),
                              QStringLiteral("решения")});
    // The chart is made by the first sweep: a window that never sweeps keeps no chart scene.
    chart_box_ = new QWidget(this);
    chart_box_->setMinimumHeight(160);
    // Room for the axes' figures: an empty box would get next to none.
    chart_box_->setMinimumWidth(400);
    // The layout is empty until show_sweep first creates the chart view and adds it here.
    new QVBoxLayout(chart_box_);
    chart_box_->layout()->setContentsMargins(0, 0, 0, 0);

    auto* settings = new QGridLayout;
    settings->addWidget(label(this, QStringLiteral("Журнал"), e_replay_journal), 0, 0);
    settings->addWidget(e_replay_journal, 0, 1, 1, 5);
    settings->addWidget(label(this, QStringLiteral("С"), e_replay_from), 1, 0);
    settings->addWidget(e_replay_from, 1, 1);
    settings->addWidget(label(this, QStringLiteral("по"), e_replay_to), 1, 2);
    settings->addWidget(e_replay_to, 1, 3);
    settings->addWidget(label(this, QStringLiteral("Порог"), e_replay_threshold), 2, 0);
    settings->addWidget(e_replay_threshold, 2, 1);
    auto* fake = new QHBoxLayout;
    fake->addWidget(se_replay_fake1);
    fake->addWidget(new QLabel(QStringLiteral("-"), this));
    fake->addWidget(se_replay_fake2);
    settings->addWidget(label(this, QStringLiteral("Фейк - контроль"), se_replay_fake1), 2, 2);
    settings->addLayout(fake, 2, 3);
    settings->addWidget(label(this, QStringLiteral("Предел цены"), e_replay_caps), 3, 0);
    settings->addWidget(e_replay_caps, 3, 1);
    auto* counts = new QHBoxLayout;
    counts->addWidget(label(this, QStringLiteral("за час"), se_replay_max_hour));
    counts->addWidget(se_replay_max_hour);
    counts->addWidget(label(this, QStringLiteral("за запуск"), se_replay_max_session));
    counts->addWidget(se_replay_max_session);
    settings->addWidget(label(this, QStringLiteral("Покупок не более"), se_replay_max_hour), 3, 2);
    settings->addLayout(counts, 3, 3);
    settings->addWidget(label(this, QStringLiteral("Перебор порогов"), e_replay_sweep), 4, 0);
    settings->addWidget(e_replay_sweep, 4, 1);
    settings->addWidget(label(this, QStringLiteral("Валюты"), lst_replay_currencies), 1, 4, Qt::AlignTop);
    // The currency list starts in row 1 and spans four rows, beside the date, threshold, limit and
    // sweep fields.
    settings->addWidget(lst_replay_currencies, 1, 5, 4, 1);
    // Only the two columns of entry fields stretch; label columns keep their natural width.
    settings->setColumnStretch(1, 1);
    settings->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btn_replay_defaults);
    buttons->addWidget(btn_replay_run);
    buttons->addWidget(btn_replay_sweep);
    buttons->addWidget(btn_replay_cancel);
    buttons->addWidget(pb_replay, 1);
    buttons->addWidget(btn_replay_save);

    // Each result table gets a caption label whose buddy is the table, and the table takes all the
    // box's spare height.
    const auto titled = [this](const QString& caption, QWidget* body) {
        auto* box = new QWidget(this);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label(box, caption, body));
        layout->addWidget(body, 1);
        return box;
    };
    // Three rows, so that each table has the width of its columns in a window of the designed
    // size: the two purchase lists side by side; the decisions beside the sweep's chart; the
    // sweep's table (whose decisions make long lines) across the whole width.
    side_by_side_ = new QSplitter(Qt::Horizontal, this);
    // The robot's live purchases and its dry runs' apart: a dry run bought nothing.
    auto* robot = new QSplitter(Qt::Vertical, this);
    robot->addWidget(titled(QStringLiteral("Робот купил"), tbl_replay_live));
    robot->addWidget(titled(QStringLiteral("Пробный прогон купил бы"), tbl_replay_dry));
    side_by_side_->addWidget(robot);
    side_by_side_->addWidget(titled(QStringLiteral("Эти настройки купили бы"), tbl_replay_would));
    sweep_split_ = new QSplitter(Qt::Horizontal, this);
    sweep_split_->addWidget(titled(QStringLiteral("Решения"), tbl_replay_decisions));
    sweep_split_->addWidget(chart_box_);
    sweep_split_->setStretchFactor(1, 1);
    auto* results = new QSplitter(Qt::Vertical, this);
    results->addWidget(side_by_side_);
    results->addWidget(sweep_split_);
    results->addWidget(titled(QStringLiteral("Перебор порогов"), tbl_replay_sweep));

    auto* tab = new QVBoxLayout(this);
    tab->addLayout(settings);
    tab->addLayout(buttons);
    tab->addWidget(lbl_replay_summary);
    tab->addWidget(results, 1);

    // handler is a pointer to a member function with no arguments; each click calls it on this tab
    // through run_handler.
    const auto on_click = [this](QPushButton* b, auto handler) {
        connect(b, &QPushButton::clicked, this, [this, handler]() { run_handler([this, handler]() { (this->*handler)(); }); });
    };
    on_click(btn_replay_defaults, &ReplayTab::fill_from_settings);
    on_click(btn_replay_cancel, &ReplayTab::cancel);
    on_click(btn_replay_save, &ReplayTab::save_csv);
    // Run and sweep share start, and the flag picks a single recalculation or a sweep of
    // thresholds.
    connect(btn_replay_run, &QPushButton::clicked, this, [this]() { run_handler([this]() { start(false); }); });
    connect(btn_replay_sweep, &QPushButton::clicked, this, [this]() { run_handler([this]() { start(true); }); });
}

// Only the first show fills the fields; fill_from_settings sets filled_ even when no defaults are
// bound, so later shows keep what the user typed.
void ReplayTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!filled_)
        run_handler([this]() { fill_from_settings(); });
}

void ReplayTab::fill_from_settings()
{
    filled_ = true;
    // Without bind, or with an empty function, the fields keep their current values.
    if (!defaults_)
        return;
    const ReplayDefaults d = defaults_();
    // A journal path already typed is kept; the other fields are always overwritten.
    if (e_replay_journal->text().isEmpty())
        e_replay_journal->setText(d.journal);
    lst_replay_currencies->clear();
    for (const QString& code : d.currencies) {
        auto* item = new QListWidgetItem(code, lst_replay_currencies);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // With no chosen currencies in the settings, every currency starts ticked.
        item->setCheckState(d.chosen_currencies.isEmpty() || d.chosen_currencies.contains(code) ? Qt::Checked
                                                                                                 : Qt::Unchecked);
    }
    e_replay_threshold->setText(d.threshold);
    se_replay_fake1->setValue(d.fake_low);
    se_replay_fake2->setValue(d.fake_high);
    QStringList caps;
    for (auto it = d.max_price.cbegin(); it != d.max_price.cend(); ++it) {
        // Entries whose price is blank are left out, so the caps field only lists currencies that
        // have a limit.
        if (!it.value().trimmed().isEmpty())
            caps << it.key() + u'=' + it.value().trimmed();
    }
    e_replay_caps->setText(caps.join(QStringLiteral("; ")));
    se_replay_max_hour->setValue(d.max_per_hour);
    se_replay_max_session->setValue(d.max_per_session);
}

// problem must point to a string: every failure writes a reason there and returns no request.
std::optional<ReplayRequest> ReplayTab::request(bool sweep, QString* problem) const
{
    ReplayRequest r;
    r.journal = e_replay_journal->text().trimmed();
    if (r.journal.isEmpty()) {
        *problem = QStringLiteral("Журнал сделок не указан.");
        return std::nullopt;
    }
    if (!QFileInfo(r.journal).isFile()) {
        *problem = QStringLiteral("Журнал сделок не найден: %1").arg(r.journal);
        return std::nullopt;
    }
    // The flag passed to replay_date tells the start field from the end field, whose day counts in
    // full; an empty field leaves ReplayRequest's own bound.
    for (auto [edit, end, caption] : {std::tuple{e_replay_from, false, "Начало"}, std::tuple{e_replay_to, true, "Конец"}}) {
        if (edit->text().trimmed().isEmpty())
            continue;
        const std::optional<qint64> at = replay_date(edit->text(), end);
        if (!at) {
            *problem = QStringLiteral("%1 периода не дата: %2. Пример: %3")
                           .arg(QString::fromUtf8(caption), edit->text().trimmed(), QString::fromUtf8(kDateFieldExample));
            return std::nullopt;
        }
        (end ? r.to_ms : r.from_ms) = *at;
    }
    // This also rejects a start and end given as the same moment.
    if (r.from_ms >= r.to_ms) {
        *problem = QStringLiteral("Начало периода не раньше его конца.");
        return std::nullopt;
    }
    if (sweep) {
        // Anything other than exactly three parts is rejected before sweep_thresholds is asked.
        const QStringList parts = e_replay_sweep->text().split(u':');
        const std::optional<QStringList> values =
            parts.size() == 3 ? sweep_thresholds(parts[0], parts[1], parts[2]) : std::nullopt;
        if (!values) {
            *problem = QStringLiteral("Перебор порогов не понят: %1. Нужно от:до:шаг, от не больше до, шаг больше "
                                      "нуля, не более 10000 порогов, в каждом не больше 2147483647 без разделителя "
                                      "(21474836,47); пример: 20,00:70,00:5,00")
                           .arg(e_replay_sweep->text().trimmed());
            return std::nullopt;
        }
        r.thresholds = *values;
        r.sweep = true;
    } else if (!e_replay_threshold->text().trimmed().isEmpty()) {
        const std::optional<QString> threshold = replay_threshold(e_replay_threshold->text());
        if (!threshold) {
            *problem = QStringLiteral("Порог не число: %1").arg(e_replay_threshold->text().trimmed());
            return std::nullopt;
        }
        r.thresholds = {*threshold};
    }
    if (se_replay_fake1->value() > se_replay_fake2->value()) {
        *problem = QStringLiteral("Фейк - контроль: нижняя граница %1 выше верхней %2.")
                       .arg(se_replay_fake1->value())
                       .arg(se_replay_fake2->value());
        return std::nullopt;
    }
    r.settings.fake_low = se_replay_fake1->value();
    r.settings.fake_high = se_replay_fake2->value();
    // Each ';'-separated entry must be CODE=PRICE; blank entries are skipped.
    for (const QString& entry : e_replay_caps->text().split(u';', Qt::SkipEmptyParts)) {
        if (entry.trimmed().isEmpty())
            continue;
        // With no '=' eq is -1, and with '=' first it is 0; both fail the eq <= 0 test below, so a
        // code is never empty.
        const qsizetype eq = entry.indexOf(u'=');
        const QString code = entry.left(eq).trimmed();
        const QString price = entry.mid(eq + 1).trimmed();
        // The price must read as a typed price and not be ambiguous; "ETH=96.50" passes, while
        // "ETH" and "=96.50" do not.
        if (eq <= 0 || code.isEmpty() || !read_typed_price(price) || ambiguous_typed_price(price)) {
            *problem = QStringLiteral("Предел цены не понят: %1. Нужно ВАЛЮТА=ЦЕНА через \";\", пример: ETH=96.50; "
                                      "BNB=300")
                           .arg(entry.trimmed());
            return std::nullopt;
        }
        r.settings.limits.max_price.insert(code, price);
    }
    r.settings.limits.max_per_hour = se_replay_max_hour->value();
    r.settings.limits.max_per_session = se_replay_max_session->value();
    // Every currency ticked: no filter, so that checks before the first currency was chosen count.
    QStringList chosen;
    for (int i = 0; i < lst_replay_currencies->count(); ++i) {
        if (lst_replay_currencies->item(i)->checkState() == Qt::Checked)
            chosen << lst_replay_currencies->item(i)->text();
    }
    // An empty list means no currencies are known, so no filter is set and no error is raised.
    if (lst_replay_currencies->count() > 0 && chosen.isEmpty()) {
        *problem = QStringLiteral("Не выбрана ни одна валюта.");
        return std::nullopt;
    }
    // A filter is only set when some currencies are unticked.
    if (chosen.size() < lst_replay_currencies->count())
        r.settings.currencies = chosen;
    return r;
}

void ReplayTab::start(bool sweep)
{
    // A second click while a run is going does nothing, since the buttons are disabled only after
    // the checks below.
    if (worker_)
        return;
    QString problem;
    const std::optional<ReplayRequest> r = request(sweep, &problem);
    if (!r) {
        dialogs_->message_box(problem);
        return;
    }
    // Each run gets a new flag; the thread holds its own copy of the shared pointer, so the flag
    // lives as long as the thread uses it.
    cancel_ = std::make_shared<std::atomic_bool>(false);
    const std::shared_ptr<std::atomic_bool> cancel = cancel_;
    ReplayTab* tab = this;  // lives until the worker has ended (see the destructor)
    worker_ = QThread::create([tab, request = *r, cancel]() {
        // shown belongs to the thread: a progress value is posted only when its per-mille figure
        // changes, so 0.4562 and 0.4558 both give 456 and the second is not posted.
        int shown = -1;
        const auto progress = [tab, &shown](double share) {
            const int value = int(std::lround(share * 1000));
            if (value == shown)
                return;
            shown = value;
            // The queued call runs on the tab's thread, since the bar may only be touched there.
            QMetaObject::invokeMethod(tab, [tab, value]() { tab->pb_replay->setValue(value); }, Qt::QueuedConnection);
        };
        QString error;
        std::optional<ReplayReport> report = replay_journal(request, &error, cancel.get(), progress);
        // The report is moved into the queued call, and done runs on the tab's thread after the
        // thread's last step.
        QMetaObject::invokeMethod(
            tab, [tab, report = std::move(report), error]() { run_handler([&]() { tab->done(report, error); }); },
            Qt::QueuedConnection);
    });
    worker_->setObjectName(QStringLiteral("replay"));
    pb_replay->setValue(0);
    btn_replay_run->setEnabled(false);
    btn_replay_sweep->setEnabled(false);
    btn_replay_cancel->setEnabled(true);
    lbl_replay_summary->setText(QStringLiteral("Пересчет..."));
    worker_->start();
}

void ReplayTab::cancel()
{
    if (cancel_)
        cancel_->store(true);
}

void ReplayTab::done(std::optional<ReplayReport> report, const QString& error)
{
    // done is posted as the thread's last act, so wait returns almost at once; only then is it
    // safe to delete the thread and clear worker_.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    btn_replay_run->setEnabled(true);
    btn_replay_sweep->setEnabled(true);
    btn_replay_cancel->setEnabled(false);
    // The guard emits finished on every return path below, whether the run failed, was cancelled
    // or succeeded.
    const auto end = qScopeGuard([this]() { emit finished(); });
    if (!report) {
        // On failure the summary goes back to the last kept report's summary, or is empty when
        // there is none, and the error is shown.
        lbl_replay_summary->setText(report_ ? summary_text(*report_) : QString());
        dialogs_->message_box(error);
        return;
    }
    // A cancelled run keeps the previous report, its tables and report_, and resets only the bar.
    if (report->cancelled) {
        pb_replay->setValue(0);
        lbl_replay_summary->setText(QStringLiteral("Пересчет отменен.") +
                                    (report_ ? u' ' + summary_text(*report_) : QString()));
        return;
    }
    pb_replay->setValue(pb_replay->maximum());
    if (report->sweep)
        show_sweep(*report);
    else
        show_report(*report);
    // report_ is replaced only after a successful show, so save_csv writes the last finished run,
    // single or sweep.
    report_ = std::move(report);
}

void ReplayTab::show_report(const ReplayReport& report)
{
    fill_purchases(tbl_replay_live, report.live);
    fill_purchases(tbl_replay_dry, report.dry);
    fill_purchases(tbl_replay_would, report.purchases);
    QStringList names;
    // Decision names come in first-seen order, the robot's first, so each name gets one row with
    // both counts.
    for (const auto* list : {&report.live_decisions, &report.decisions}) {
        for (const auto& d : *list) {
            if (!names.contains(d.first))
                names << d.first;
        }
    }
    tbl_replay_decisions->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        fill_row(tbl_replay_decisions, row,
                 {names[row], QString::number(count_of(report.live_decisions, names[row])),
                  QString::number(count_of(report.decisions, names[row]))});
    }
    lbl_replay_summary->setText(summary_text(report));
    fit_to_columns();
}

void ReplayTab::fit_to_columns()
{
    // Each table of a splitter gets the width of its columns where the splitter has it; what is
    // left over goes to them in proportion, and where it is short the widest give way first.
    for (QSplitter* splitter : {side_by_side_, sweep_split_}) {
        QList<int> wanted;
        int total = 0;
        // A table's size hint leaves out the vertical scroll bar that its rows may need; the
        // chart takes at least its minimum.
        const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        for (int i = 0; i < splitter->count(); ++i) {
            QWidget* part = splitter->widget(i);
            const int width = part == chart_box_ ? part->minimumWidth() : part->sizeHint().width() + scroll_bar;
            wanted << width;
            total += width;
        }
        // The room is the splitter's width less its handles; a splitter not yet laid out has none
        // and keeps its sizes.
        const int room = splitter->width() - splitter->handleWidth() * (splitter->count() - 1);
        if (room <= 0 || total <= 0)
            continue;
        QList<int> sizes;
        for (const int width : wanted)
            sizes << (total <= room ? width + (room - total) * width / total : width * room / total);
        splitter->setSizes(sizes);
    }
}

void ReplayTab::show_sweep(const ReplayReport& report)
{
    tbl_replay_sweep->setRowCount(int(report.rows.size()));
    // Two series told apart at a glance: the purchases a solid blue line with round points on
    // the left (count) axis, the mean spread a dashed orange line with square points on the right.
    auto* purchases = new QLineSeries;
    purchases->setName(QStringLiteral("покупки"));
    QPen purchases_pen(QColor(0x1e, 0x6f, 0xd9));
    purchases_pen.setWidthF(2.0);
    purchases->setPen(purchases_pen);
    purchases->setPointsVisible(true);
    auto* spread = new QLineSeries;
    spread->setName(QStringLiteral("средний спред"));
    QPen spread_pen(QColor(0xe0, 0x7b, 0x10));
    spread_pen.setWidthF(2.0);
    spread_pen.setStyle(Qt::DashLine);
    spread->setPen(spread_pen);
    spread->setPointsVisible(true);
    // top_purchases starts at 1, so the count axis has a range even when every threshold bought
    // nothing.
    double top_purchases = 1;
    double top_spread = 0;
    double low = 0;
    double high = 0;
    for (int row = 0; row < int(report.rows.size()); ++row) {
        const ReplaySweepRow& r = report.rows[std::size_t(row)];
        fill_row(tbl_replay_sweep, row,
                 {r.threshold, QString::number(r.purchases), QString::number(r.mean_spread, 'f', 2),
                  decisions_text(r.decisions)});
        const double threshold = r.threshold.toDouble();  // sweep_thresholds writes "-0.20", "1.50"
        // The first row sets both ends of the x range; later rows only widen them.
        low = row == 0 ? threshold : qMin(low, threshold);
        high = row == 0 ? threshold : qMax(high, threshold);
        purchases->append(threshold, r.purchases);
        // The mean spread of a threshold with no purchases is left off the line, so it does not
        // draw a point at zero.
        if (r.purchases > 0)
            spread->append(threshold, r.mean_spread);
        top_purchases = qMax(top_purchases, double(r.purchases));
        top_spread = qMax(top_spread, r.mean_spread);
    }
    // The chart view is created by the first sweep and kept for later ones.
    if (!chart_replay_sweep) {
        chart_replay_sweep = new QChartView(new QChart, chart_box_);
        chart_replay_sweep->setObjectName(QStringLiteral("chart_replay_sweep"));
        chart_replay_sweep->setRenderHint(QPainter::Antialiasing);
        chart_replay_sweep->chart()->legend()->setAlignment(Qt::AlignBottom);
        chart_box_->layout()->addWidget(chart_replay_sweep);
    }
    QChart* chart = chart_replay_sweep->chart();
    // Old series and axes come off before the new ones go on, so each sweep shows only its own.
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes())
        chart->removeAxis(axis);
    chart->addSeries(purchases);
    chart->addSeries(spread);
    auto* x = new QValueAxis;
    x->setTitleText(QStringLiteral("порог"));
    // A sweep of one threshold has low equal to high, so the axis runs from low to low plus 1.
    x->setRange(low, high > low ? high : low + 1);
    auto* left = new QValueAxis;
    left->setTitleText(QStringLiteral("покупки"));
    left->setTitleBrush(purchases_pen.color());
    set_whole_number_ticks(left, top_purchases);
    auto* right = new QValueAxis;
    right->setTitleText(QStringLiteral("средний спред"));
    right->setTitleBrush(spread_pen.color());
    // The right axis gets 10% headroom: a top mean spread of 4.00 gives a range of 0 to 4.4.
    right->setRange(0, top_spread > 0 ? top_spread * 1.1 : 1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    chart->addAxis(right, Qt::AlignRight);
    purchases->attachAxis(x);
    purchases->attachAxis(left);
    spread->attachAxis(x);
    spread->attachAxis(right);
    // The decisions beside: the robot's as recorded; a sweep has no single column of its own.
    tbl_replay_decisions->setRowCount(int(report.live_decisions.size()));
    for (int row = 0; row < int(report.live_decisions.size()); ++row) {
        const auto& d = report.live_decisions[std::size_t(row)];
        fill_row(tbl_replay_decisions, row, {d.first, QString::number(d.second), QString()});
    }
    fill_purchases(tbl_replay_live, report.live);
    fill_purchases(tbl_replay_dry, report.dry);
    // A sweep has no single set of purchases, so this table is emptied and the live and dry tables
    // are refilled.
    tbl_replay_would->setRowCount(0);
    lbl_replay_summary->setText(summary_text(report));
    fit_to_columns();
}

void ReplayTab::save_csv()
{
    // report_ is only set by a successful run, so nothing can be saved before one.
    if (!report_) {
        dialogs_->message_box(QStringLiteral("Сохранять нечего: сначала пересчитайте."));
        return;
    }
    const QString path = dialogs_->save_file_name(
        Dialogs::SaveRequest{QStringLiteral("CSV (*.csv)|*.CSV"), QStringLiteral("csv"), QStringLiteral("что если.csv")});
    // An empty path from the save dialog ends here without writing.
    if (path.isEmpty())
        return;
    // The whole CSV text is written at once through write_file_atomically; a failure is reported
    // with the path.
    if (!write_file_atomically(path, report_csv(*report_)))
        dialogs_->message_box(QStringLiteral("Unable to write to %1").arg(path));
}

}  // namespace rx42
