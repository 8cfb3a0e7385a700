#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QWidget;

namespace rx42 {

class CheckListBox;
class DockSplitter;
class LogMemo;
class PanelStatusBar;
class ReplayTab;
class SpinEdit;
class SpreadChart;
class TextBufferMemo;

// The widgets of the main window, one member per component, each named as the component and
// carrying that name as its objectName. setup() builds them into the form with their designed
// captions, hints, fonts and values; they carry no behaviour: the window class connects them.
//
// Kinds: bit buttons are QPushButton (they take the keyboard focus when clicked, so an edited
// spin edit is brought into its range first); speed buttons are QToolButton and never take the
// focus. Step buttons without a caption show a standard icon.
//
// Geometry the window class drives itself:
// - browser_panel sits directly on work_page and in no layout: place_browser_panel places it with
//   setGeometry(); setup() gives it the designed place (left 10, just below pnl_tool_bar, 40 px
//   narrower than tabs, window height less its top less 100).
// - DevTools and devtools_splitter are docked at the right of work_page in a box layout, above
//   browser_panel in z-order: show/hide them and give DevTools its width with setFixedWidth().
struct MainWindowUi {
    QTabWidget* tabs = nullptr;

    // Work tab " Работа".
    QWidget* work_page = nullptr;
    QFrame* pnl_tool_bar = nullptr;         // trading tool bar along the top
    QPushButton* btn_start = nullptr;       // "Входим на сайт"
    QFrame* pnl_buttons = nullptr;          // small button group
    QToolButton* btn_save_page = nullptr;   // "Сохранить страницу в файл "
    QToolButton* btn_stop_cycle = nullptr;  // "Остановить цикл"
    QToolButton* btn_save_settings = nullptr;  // "Сохранить настройки"
    QToolButton* btn_quit = nullptr;        // quit, no hint
    QToolButton* btn_size = nullptr;        // "Оптимизировать размеры", below pnl_buttons's visible area, no action
    QGroupBox* grp_trading = nullptr;       // price, threshold and click controls
    QCheckBox* chbx_auto = nullptr;         // "автомат"
    QToolButton* btn_search = nullptr;
    QToolButton* btn_cell_price = nullptr;
    QToolButton* btn_cell_price2 = nullptr;
    QLineEdit* e_cell_price = nullptr;
    QToolButton* btn_buy_price = nullptr;
    QToolButton* btn_buy_price2 = nullptr;
    QLineEdit* e_buy_price = nullptr;
    QPushButton* btn_switcher = nullptr;
    QPushButton* Btn_sw_curr = nullptr;
    QLineEdit* e_threshold = nullptr;
    QToolButton* btn_click_buy = nullptr;
    QPushButton* btn_click_all = nullptr;
    QPushButton* btn_buy_eth = nullptr;
    QCheckBox* chbx_autobuy = nullptr;      // "автопокупка"
    QLabel* lbl_currency = nullptr;         // current currency, "___"
    QLabel* lbl_safety = nullptr;           // badge while a dry run or a limit is active, hidden otherwise
    QLineEdit* e_message = nullptr;         // latest protocol line
    QWidget* browser_panel = nullptr;       // browser panel container
    DockSplitter* devtools_splitter = nullptr;  // hidden, 5 px
    QWidget* DevTools = nullptr;            // developer-tools container, hidden, width 0
    PanelStatusBar* status_bar = nullptr;   // panels 100, 500, 100, 100
    PanelStatusBar* lower_status_bar = nullptr;

    // Options tab "Опции".
    QWidget* options_page = nullptr;
    QFrame* pnlNavButtonPnl = nullptr;
    // The navigation buttons draw their pictures; their captions ("3", "4", "q", "=", characters of
    // the Windows symbol font Webdings) are their accessible names.
    QPushButton* BackBtn = nullptr;         // "3"
    QPushButton* ForwardBtn = nullptr;      // "4"
    QPushButton* ReloadBtn = nullptr;       // "q"
    QPushButton* StopBtn = nullptr;         // "="
    QFrame* pnlURLEditPnl = nullptr;
    QComboBox* cbbURLCbx = nullptr;         // the P2P buy-offers address
    QPushButton* GoBtn = nullptr;           // ">"
    QPushButton* ConfigBtn = nullptr;       // "?", opens tools_menu

    QGroupBox* grp_settings = nullptr;      // "Настройки"
    QGroupBox* grp_timers = nullptr;        // "Таймеры (ms)"
    SpinEdit* se_start = nullptr;
    SpinEdit* se_cell_price = nullptr;
    SpinEdit* se_buy_price = nullptr;
    SpinEdit* se_switcher = nullptr;
    SpinEdit* se_buy = nullptr;
    SpinEdit* se_buy_all = nullptr;
    SpinEdit* se_buy_eth = nullptr;
    SpinEdit* se_curr_switcher = nullptr;
    CheckListBox* currency_ticks = nullptr;  // ETH, BNB, BUSD, BTC, USDT
    QListWidget* rotation_list = nullptr;   // rotation list
    SpinEdit* se_fake_low = nullptr;        // "Фейк - контроль" lower bound
    SpinEdit* se_fake_high = nullptr;       // upper bound
    QCheckBox* chbx_sound = nullptr;        // "сигнал"
    QPushButton* btn_write_settings = nullptr;  // "Записать"
    QToolButton* btn_manual = nullptr;      // "Мануал", no action

    QGroupBox* grp_protocol = nullptr;      // "Протокол"
    QCheckBox* chbx_prot = nullptr;         // "Вести протокол"
    LogMemo* mmo_log = nullptr;
    QPushButton* btn_save_log = nullptr;    // "Сохранить протокол в файл"

    QGroupBox* grp_debug = nullptr;         // debugging script
    QLineEdit* e_script = nullptr;
    QPushButton* btn_debug_script = nullptr;  // "Для отладки"
    QToolButton* btn_save_options = nullptr;  // "Save options", no action
    TextBufferMemo* Memo_html = nullptr;    // hidden buffer of the captured page HTML, no wrapping

    QGroupBox* grp_limits = nullptr;        // "Ограничения": safety limits, saved with "Записать"
    SpinEdit* se_max_session = nullptr;     // most purchases per session, 0: no limit
    SpinEdit* se_max_hour = nullptr;        // most purchases within 60 minutes, 0: no limit
    QLineEdit* e_max_price_ETH = nullptr;   // highest buy price per currency, empty: none
    QLineEdit* e_max_price_BNB = nullptr;
    QLineEdit* e_max_price_BUSD = nullptr;
    QLineEdit* e_max_price_BTC = nullptr;
    QLineEdit* e_max_price_USDT = nullptr;
    QCheckBox* chbx_dry_run = nullptr;      // "пробный прогон"
    QCheckBox* chbx_recheck_price = nullptr;  // the price read again before the confirming click
    SpinEdit* se_watchdog = nullptr;        // minutes without a price check before the alarm, 0: off

    // Chart tab "График".
    QWidget* chart_page = nullptr;
    QComboBox* cbb_chart_run = nullptr;       // "этот запуск", then the journal's earlier runs
    QComboBox* cbb_chart_currency = nullptr;  // the currencies whose prices arrived
    SpreadChart* spread_chart = nullptr;      // prices, spread, threshold and purchases over time
    QPushButton* btn_save_chart = nullptr;    // "Сохранить график (PNG)"
    QTableWidget* tbl_rejected = nullptr;     // rejected offers per currency and reason

    // Tab "Что если": the journal decided again with other settings.
    QWidget* replay_page = nullptr;
    ReplayTab* replay_tab = nullptr;

    // Tools menu, opened by ConfigBtn.
    QMenu* tools_menu = nullptr;
    QAction* act_devtools = nullptr;
    QAction* act_open_file = nullptr;
    QAction* act_open_file_as_data = nullptr;
    QAction* act_print = nullptr;
    QAction* act_print_pdf = nullptr;
    QMenu* zoom_menu = nullptr;
    QAction* act_zoom_in = nullptr;
    QAction* act_zoom_out = nullptr;
    QAction* act_zoom_reset = nullptr;
    QAction* act_preferences = nullptr;
    QAction* act_resolve_host = nullptr;
    QAction* act_download_image = nullptr;
    QAction* act_simulate_key_presses = nullptr;
    QAction* act_flush_cookies = nullptr;
    QAction* act_memory_info = nullptr;

    // Builds every widget into the form: caption "rx42", designed place 192, 123 and size
    // 1061 x 804, font Tahoma 8 pt, the work tab active.
    void setup(QMainWindow* form);

private:
    void setup_work_tab();
    void setup_options_tab();
    void setup_limits_group();
    void setup_chart_tab();
    void setup_replay_tab();
    void setup_tools_menu(QWidget* form);
};

// The P2P buy-offers page: ETH for roubles, every payment method.
inline constexpr char default_p2p_address[] = "https://p2p.binance.com/ru/trade/buy/ETH?fiat=RUB&payment=ALL";

}  // namespace rx42
