#pragma once

#include <QObject>
#include <QPointer>

#include <memory>


namespace rx42 {

class PriceHistory;
class MainWindow;

// What the trader has around the robot in the main window, bound once the robot exists (by
// bind_trading_and_read_settings): the protocol export of "Сохранить протокол в файл", the chart
// tab (the chart follows the prices as they arrive, "Сохранить график (PNG)", the rejected offers
// beside it), the stop keys and the desktop notifications. A child of the window.
class TraderTools final : public QObject {
    Q_OBJECT
public:
    explicit TraderTools(MainWindow& form);
    ~TraderTools() override;

    // "Сохранить протокол в файл": through the shared save dialog, a text file of the memo's
    // lines (UTF-8), or with a name ending in ".csv" (the CSV filter gives one) the CSV of the
    // protocol's records and the rejected offers. Written as one step; a failure in a message box.
    void save_protocol();
    // "Сохранить график (PNG)": the chart as shown, through the shared save dialog.
    void save_chart();
    // Shows the currency chosen in cbb_chart_currency, of the run chosen in cbb_chart_run, on the
    // chart.
    void show_chart();
    // The run list beside the currency list: "этот запуск", then the journal's other runs by
    // their start, the newest first. Filled each time the chart comes into sight; the run chosen
    // stays chosen.
    void fill_run_list();
    // The run chosen in cbb_chart_run: this one (the robot's prices, followed as they arrive) or
    // an earlier one, its prices read from the journal once, shown as they were and never
    // changed. The currency list then holds that run's currencies. A journal that cannot be read
    // says so in a message box, and this run is shown again.
    void run_chosen();
    // The same while the chart is in sight; unseen, it is brought up to date when it comes into
    // sight (or is saved), not at every price.
    void show_chart_if_seen();
    void show_rejections();
    // The robot's prices of `currency` changed: the chart's currency list and the chart follow.
    void prices_changed(const QString& currency);
    // A desktop notification from the tray icon (TrayIcon), where the desktop has a notification
    // area; nothing else.
    void notify(const QString& text);

    // The stop keys: Esc and F9 anywhere in the main window (also while the page has the
    // keyboard focus, which then does not receive them).
    static bool is_stop_key(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& form_;
    const PriceHistory& shown_history() const;
    void fill_currency_list(const PriceHistory& history);

    std::unique_ptr<PriceHistory> earlier_;  // the earlier run shown, null while this one is
};

// Makes the window's TraderTools and binds them.
void bind_trader_tools(MainWindow& form);

}  // namespace rx42
