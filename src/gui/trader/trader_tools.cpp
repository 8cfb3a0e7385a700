/*
 * Ties the main window's chart tab, protocol export, stop keys and desktop notifications to the
 * robot. bind_trader_tools() creates the tray icon first, then the TraderTools object. It wires
 * the buttons and combo boxes through run_handler, hooks the robot's price history and session
 * record callbacks, relays robot events to tray bubbles, and installs an application-wide key
 * filter. The chart shows either the robot's live PriceHistory or earlier_, an earlier run
 * replayed from the journal once; shown_history() picks between them. Price changes redraw the
 * chart only while it is visible. Its shown() signal refreshes the run list and the chart when the
 * tab comes into view.
 */
#include "gui/trader/trader_tools.h"

#include "core/automation/journal_price_history.h"
#include "core/automation/session_record.h"
#include "core/common/atomic_file.h"
#include "core/common/date_text.h"
#include "core/common/handler_guard.h"
#include "core/journal/journal_export.h"
#include "core/notify/notify_message.h"
#include "gui/widgets/log_memo.h"
#include "gui/main_window/main_window.h"
#include "gui/main_window/program_icon.h"
#include "gui/trader/spread_chart.h"
#include "gui/trader/tray_icon.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

namespace rx42 {

namespace {

// The chart's currency list shows "" (no currency chosen yet) as a dash.
QString shown_currency(const QString& currency)
{
    return currency.isEmpty() ? QStringLiteral("—") : currency;
}

}  // namespace

// Parented to the window, so the window deletes it.
TraderTools::TraderTools(MainWindow& form)
    : QObject(&form)
    , form_(form)
{
}

TraderTools::~TraderTools() = default;

bool TraderTools::is_stop_key(int key, Qt::KeyboardModifiers modifiers)
{
    // Shift is not in the mask, so Shift+F9 still stops, while Ctrl+Esc or Alt+F9 do not.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    return key == Qt::Key_Escape || key == Qt::Key_F9;
}

bool TraderTools::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = qobject_cast<QWidget*>(watched);
    // The filter sees key presses for every object in the application. Only those whose widget
    // sits in the main window, and only while there is a robot, are taken.
    if (!is_stop_key(key->key(), key->modifiers()) || !widget || widget->window() != &form_ || !form_.automation)
        return false;
    // Auto-repeats are consumed too, so holding the key sends one stop request and no repeats
    // reach the focused widget.
    if (!key->isAutoRepeat())
        run_handler([this, key]() {
            form_.automation->stop_key_pressed(key->key() == Qt::Key_F9 ? QStringLiteral("F9") : QStringLiteral("Esc"));
        });
    return true;
}

void TraderTools::save_protocol()
{
    const QString path = form_.dialogs().save_file_name(
        Dialogs::SaveRequest{QStringLiteral("Текст (*.txt)|*.TXT|CSV (*.csv)|*.CSV"), QStringLiteral("txt"),
                             QStringLiteral("протокол.txt")});
    // An empty path means the dialog was cancelled; nothing is asked or written.
    if (path.isEmpty())
        return;
    // Days of the trade journal, or (no answer) this run's protocol as the memo and the records
    // hold it.
    const QString days = form_.dialogs().input_box(
        QStringLiteral("Сохранить протокол в файл"),
        QStringLiteral("Дни из журнала сделок: ДД.ММ.ГГГГ или ДД.ММ.ГГГГ - ДД.ММ.ГГГГ, или ГГГГ-ММ-ДД "
                       "(пусто: протокол этого запуска)"),
        QString());
    QByteArray contents;
    // A blank answer exports this run: CSV from the session record or text from the memo, chosen
    // by the file name.
    if (days.trimmed().isEmpty()) {
        contents = is_csv_path(path) ? protocol_csv(form_.automation->session_record(), QDateTime::currentDateTime())
                                     : protocol_text(form_.ui.mmo_log->toPlainText());
    } else {
        const std::optional<DayRange> range = parse_day_range(days);
        // An unparsable range ends with a message and no file.
        if (!range) {
            form_.dialogs().message_box(
                QStringLiteral("Дни не поняты: %1. Пример: 01.12.2026 - 13.12.2026").arg(days.trimmed()));
            return;
        }
        JournalStore* journal = form_.automation->journal_store();
        // With no journal store, lines is nullopt and the same message names the missing journal.
        const auto lines = journal ? journal->lines_between(range->from_ms(), range->to_ms()) : std::nullopt;
        if (!lines) {
            form_.dialogs().message_box(QStringLiteral("Журнал сделок не читается (%1).")
                                            .arg(journal ? journal->error() : QStringLiteral("нет журнала")));
            return;
        }
        contents = is_csv_path(path) ? journal_lines_csv(*lines) : journal_lines_text(*lines);
    }
    // The whole file is written in one step; a failure leaves only a message.
    if (!write_file_atomically(path, contents))
        form_.dialogs().message_box(QStringLiteral("Unable to write to %1").arg(path));
}

void TraderTools::save_chart()
{
    const QString path = form_.dialogs().save_file_name(
        Dialogs::SaveRequest{QStringLiteral("PNG (*.png)|*.PNG"), QStringLiteral("png"), QStringLiteral("график.png")});
    if (path.isEmpty())
        return;
    // This also builds the chart if it was never shown, since show_history() makes it, so image()
    // does not come back null.
    show_chart();  // unseen, it has not followed the prices
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!form_.ui.spread_chart->image().save(&buffer, "PNG") || !write_file_atomically(path, png))
        form_.dialogs().message_box(QStringLiteral("Unable to write to %1").arg(path));
}

void TraderTools::prices_changed(const QString& currency)
{
    // An earlier run's chart never changes, so the robot's prices are ignored until this run is
    // chosen again.
    if (earlier_)
        return;  // an earlier run is shown: this run's list is made again when it is chosen
    QComboBox* list = form_.ui.cbb_chart_currency;
    // A new currency is appended. The first one added to an empty list becomes current, which
    // triggers currentIndexChanged and so a redraw. Changes to a currency that is not chosen draw
    // nothing.
    if (list->findData(currency) < 0)
        list->addItem(shown_currency(currency), currency);  // the first one added becomes the chosen one
    else if (list->currentData().toString() == currency)
        show_chart_if_seen();
}

void TraderTools::show_chart_if_seen()
{
    if (form_.ui.spread_chart->isVisible())
        show_chart();
}

const PriceHistory& TraderTools::shown_history() const
{
    // earlier_ wins whenever it is set.
    return earlier_ ? *earlier_ : form_.automation->price_history();
}

void TraderTools::show_chart()
{
    const QString currency = form_.ui.cbb_chart_currency->currentData().toString();
    // No chosen entry gives a null history. A null history blanks the title to a dash and empties
    // the series.
    const CurrencyHistory* history =
        form_.ui.cbb_chart_currency->currentIndex() < 0 ? nullptr : shown_history().of(currency);
    form_.ui.spread_chart->show_history(history ? currency : QString(), history, shown_history().breaks());
}

void TraderTools::fill_run_list()
{
    QComboBox* list = form_.ui.cbb_chart_run;
    // Remembers the chosen run id; 0 stands for this run.
    const qint64 chosen = list->currentData().toLongLong();
    // Blocked so that clearing and refilling does not fire run_chosen() for each change.
    const QSignalBlocker quiet(list);
    list->clear();
    list->addItem(QStringLiteral("этот запуск"), qint64(0));
    const JournalStore* journal = form_.automation->journal_store();
    const auto runs = journal ? journal->runs() : std::nullopt;
    for (const JournalRun& run : runs ? *runs : std::vector<JournalRun>{}) {
        // The journal's current run is left out, as "этот запуск" already stands for it.
        if (run.id != journal->run_id()) {
            list->addItem(screen_date_time_ms(run.started_ms), run.id);
        }
    }
    // If the chosen run is gone, findData gives -1 and qMax falls back to this run.
    list->setCurrentIndex(qMax(0, list->findData(chosen)));
}

void TraderTools::run_chosen()
{
    QComboBox* runs = form_.ui.cbb_chart_run;
    const qint64 run = runs->currentData().toLongLong();
    // The earlier run is dropped first, so any path below that does not set it again shows this
    // run.
    earlier_.reset();
    if (run != 0) {
        JournalStore* journal = form_.automation->journal_store();
        const auto checks = journal ? journal->price_checks_of(run) : std::nullopt;
        // The purchases are read only if the price checks were read.
        const auto purchases = checks ? journal->purchases_of(run) : std::nullopt;
        if (!checks || !purchases) {
            {
                // Going back to this run with signals blocked keeps this handler from running
                // again inside itself.
                const QSignalBlocker quiet(runs);
                runs->setCurrentIndex(0);
            }
            fill_currency_list(shown_history());
            show_chart_if_seen();
            form_.dialogs().message_box(QStringLiteral("Журнал сделок не читается (%1).")
                                            .arg(journal ? journal->error() : QStringLiteral("нет журнала")));
            return;
        }
        // A fresh PriceHistory whose on_changed is never set, so the replayed run stays as read.
        earlier_ = std::make_unique<PriceHistory>();
        replay_into(*earlier_, *checks, *purchases);
    }
    fill_currency_list(shown_history());
    show_chart_if_seen();
}

void TraderTools::fill_currency_list(const PriceHistory& history)
{
    QComboBox* list = form_.ui.cbb_chart_currency;
    const QString chosen = list->currentData().toString();
    // Blocked so clearing does not redraw at each step; callers redraw once afterwards.
    const QSignalBlocker quiet(list);
    list->clear();
    for (auto it = history.currencies().cbegin(); it != history.currencies().cend(); ++it)
        list->addItem(shown_currency(it.key()), it.key());
    // Keeps the chosen currency if the new list has it, otherwise picks the first, or none (-1)
    // for an empty history.
    list->setCurrentIndex(list->findData(chosen) >= 0 ? list->findData(chosen) : (list->count() > 0 ? 0 : -1));
}

void TraderTools::show_rejections()
{
    QTableWidget* table = form_.ui.tbl_rejected;
    const QMap<QString, SessionRecord::Counts>& counts = form_.automation->session_record().rejection_table();
    // One row per currency in the QMap's key order, one column per rejection reason.
    table->setRowCount(int(counts.size()));
    int row = 0;
    QStringList currencies;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it, ++row) {
        currencies << shown_currency(it.key());
        for (int reason = 0; reason < kRejectReasonCount; ++reason) {
            auto* item = new QTableWidgetItem(QString::number(it.value()[std::size_t(reason)]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(row, reason, item);
        }
    }
    table->setVerticalHeaderLabels(currencies);
}

void TraderTools::notify(const QString& text)
{
    // Only where the desktop has a notification area; elsewhere the sound and the protocol say it.
    if (auto* tray = form_.findChild<TrayIcon*>(QStringLiteral("TrayIcon")))
        tray->show_message(text);
}

void bind_trader_tools(MainWindow& form)
{
    // The tray icon from the start, before anything notifies.
    new TrayIcon(form);
    auto* tools = new TraderTools(form);
    tools->setObjectName(QStringLiteral("TraderTools"));
    TradingAutomation& robot = *form.automation;
    MainWindowUi& ui = form.ui;

    // Every UI handler goes through run_handler, as the event filter's does.
    QObject::connect(ui.btn_save_log, &QAbstractButton::clicked, tools, [tools]() {
        run_handler([tools]() { tools->save_protocol(); });
    });
    QObject::connect(ui.btn_save_chart, &QAbstractButton::clicked, tools, [tools]() {
        run_handler([tools]() { tools->save_chart(); });
    });
    QObject::connect(ui.cbb_chart_currency, &QComboBox::currentIndexChanged, tools, [tools]() {
        run_handler([tools]() { tools->show_chart_if_seen(); });
    });
    QObject::connect(ui.cbb_chart_run, &QComboBox::currentIndexChanged, tools, [tools]() {
        run_handler([tools]() { tools->run_chosen(); });
    });
    // The run list is refilled before drawing, so runs journaled since the last view appear.
    QObject::connect(ui.spread_chart, &SpreadChart::shown, tools, [tools]() {
        run_handler([tools]() {
            tools->fill_run_list();
            tools->show_chart();
        });
    });
    tools->fill_run_list();
    // These assignments set the single callback slot of each; they replace any callback set
    // before.
    robot.price_history().on_changed = [tools](const QString& currency) { tools->prices_changed(currency); };
    robot.session_record().on_rejections_changed = [tools]() { tools->show_rejections(); };
    // The tray's bubbles: a purchase (or a dry run's), a limit reached, the watchdog's alarm.
    RobotEvents& events = robot.events();
    QObject::connect(&events, &RobotEvents::purchase_confirmed, tools, [tools](const PurchaseEvent& purchase) {
        tools->notify(purchase_text(NotifyEvent::purchase_confirmed, purchase, QDateTime::currentDateTime()));
    });
    QObject::connect(&events, &RobotEvents::limit_reached, tools, [tools](const QString& line) { tools->notify(line); });
    QObject::connect(&events, &RobotEvents::watchdog_alarm, tools, [tools](const QString& line) { tools->notify(line); });
    // Installed last, once the robot and tools are wired, on the whole application so focused
    // child widgets cannot swallow the stop keys first.
    qApp->installEventFilter(tools);
}

}  // namespace rx42
