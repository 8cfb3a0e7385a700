// The work tab " Работа": the trading tool bar, the browser panel, the developer-tools panel and
// the two status bars.

#include "gui/main_window/main_window_ui.h"

#include "gui/widgets/dock_splitter.h"
#include "gui/main_window/main_window_ui_builders.h"
#include "gui/widgets/panel_status_bar.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace rx42 {

namespace {

// Fixed height of pnl_tool_bar, holding its two rows: the buttons and the status line.
constexpr int tool_bar_height = 84;
// Fixed height of pnl_buttons, also used below to put btn_size just under its visible area.
constexpr int button_group_height = 31;
// Both status bars are built with these four panel widths.
const QList<int> status_panel_widths = {100, 500, 100, 100};

// A raised panel of the tool bar.
QFrame* raised_panel(QWidget* parent, const char* name)
{
    QFrame* frame = ui::panel(parent, name);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    return frame;
}

}  // namespace

// Builds the work tab on work_page from top to bottom: the tool bar with its button row and status
// line, the right-hand dock of DevTools, and the two status bars. browser_panel is created but
// left out of every layout.
void MainWindowUi::setup_work_tab()
{
    using namespace ui;

    pnl_tool_bar = raised_panel(work_page, "pnl1");
    pnl_tool_bar->setFixedHeight(tool_bar_height);

    // An empty caption, so the button shows the play icon.
    btn_start = bit_button(pnl_tool_bar, "btn_start", {}, QStringLiteral("Входим на сайт"), QStyle::SP_MediaPlay);

    grp_trading = group_box(pnl_tool_bar, "GroupBox2", {});
    chbx_auto = check_box(grp_trading, "chbx_auto", QStringLiteral("автомат"));
    btn_search = speed_button(grp_trading, "btn_search", QStringLiteral("Старт поиска цены"), QStyle::SP_FileDialogContentsView);
    btn_cell_price = speed_button(grp_trading, "btn_cell_price", QStringLiteral("Фейк - контроль"), QStyle::SP_MessageBoxQuestion);
    btn_cell_price2 = speed_button(grp_trading, "btn_cell_price2", QStringLiteral("Поиск цены продажи"), QStyle::SP_ArrowUp);
    e_cell_price = edit_box(grp_trading, "e_cell_price");
    btn_buy_price = speed_button(grp_trading, "btn_buy_price", QStringLiteral("Фейк - контроль"), QStyle::SP_MessageBoxQuestion);
    btn_buy_price2 = speed_button(grp_trading, "btn_buy_price2", QStringLiteral("Поиск цены покупки "), QStyle::SP_ArrowDown);
    e_buy_price = edit_box(grp_trading, "e_buy_price");
    btn_switcher = bit_button(grp_trading, "btn_switcher", {}, QStringLiteral("Переключатель Купить/Продать"), QStyle::SP_BrowserReload);
    Btn_sw_curr = bit_button(grp_trading, "Btn_sw_curr", {}, QStringLiteral("Переключатель Валют"), QStyle::SP_ArrowRight);
    e_threshold = edit_box(grp_trading, "e_porog", QStringLiteral("Порог покупки "));
    btn_click_buy = speed_button(grp_trading, "btn_click_buy", QStringLiteral("Нажали Купить"), QStyle::SP_DialogYesButton);
    btn_click_all = bit_button(grp_trading, "btn_click_all", {}, QStringLiteral("Кнопка \"Все\""), QStyle::SP_DialogApplyButton);
    btn_buy_eth = bit_button(grp_trading, "btn_buy_eth", {}, QStringLiteral("Купить валюту"), QStyle::SP_DialogOkButton);
    // The three price edits keep a fixed 80 px so the group's row does not shift as their text
    // changes.
    for (QLineEdit* price : {e_cell_price, e_buy_price, e_threshold})
        price->setFixedWidth(80);

    auto* group = new QHBoxLayout(grp_trading);
    group->setContentsMargins(4, 2, 4, 2);
    group->setSpacing(3);
    // Here the list mixes pointer types, so its element type must be spelled out; the other loops
    // list widgets of one type and need no explicit list type.
    for (QWidget* w : std::initializer_list<QWidget*>{
             chbx_auto, btn_search, btn_cell_price, btn_cell_price2, e_cell_price, btn_buy_price, btn_buy_price2,
             e_buy_price, btn_switcher, Btn_sw_curr, e_threshold, btn_click_buy, btn_click_all, btn_buy_eth})
        group->addWidget(w);

    pnl_buttons = raised_panel(pnl_tool_bar, "pnl2");
    pnl_buttons->setFixedHeight(button_group_height);
    btn_save_page = speed_button(pnl_buttons, "btn2", QStringLiteral("Сохранить страницу в файл "), QStyle::SP_FileIcon);
    btn_stop_cycle = speed_button(pnl_buttons, "SpeedButton1", QStringLiteral("Остановить цикл"), QStyle::SP_MediaStop);
    btn_save_settings = speed_button(pnl_buttons, "btn4", QStringLiteral("Сохранить настройки"), QStyle::SP_DialogSaveButton);
    btn_quit = speed_button(pnl_buttons, "btn5", {}, QStyle::SP_DialogCloseButton);
    auto* buttons = new QHBoxLayout(pnl_buttons);
    buttons->setContentsMargins(2, 2, 2, 2);
    buttons->setSpacing(1);
    for (QWidget* w : {btn_save_page, btn_stop_cycle, btn_save_settings, btn_quit})
        buttons->addWidget(w);
    // Outside the group's layout and below its visible area.
    btn_size = speed_button(pnl_buttons, "btn_size", QStringLiteral("Оптимизировать размеры"), QStyle::SP_TitleBarNormalButton);
    // The panel is 31 px high, so y = 31 + 2 = 33 puts the button below its lower edge, where it
    // is not drawn.
    btn_size->move(2, button_group_height + 2);

    chbx_autobuy = check_box(pnl_tool_bar, "chbx_autobuy", QStringLiteral("автопокупка"));

    lbl_currency = caption_label(pnl_tool_bar, "Label4", QStringLiteral("___"));
    QFont large(QStringLiteral("Tahoma"));
    large.setPointSize(16);
    large.setBold(true);
    lbl_currency->setFont(large);
    // At least 80 px, whatever text the label carries.
    lbl_currency->setMinimumWidth(80);

    // The badge of the safety limits (SettingsWatch fills and shows it).
    lbl_safety = caption_label(pnl_tool_bar, "lbl_safety", {});
    QFont badge_font(QStringLiteral("Tahoma"));
    badge_font.setPointSize(9);
    badge_font.setBold(true);
    lbl_safety->setFont(badge_font);
    lbl_safety->setStyleSheet(
        QStringLiteral("QLabel { background: #ffb74d; color: #3b2300; border: 1px solid #c77800; border-radius: 3px; "
                       "padding: 0px 6px; }"));
    // Starts hidden; it takes room beside e_message only once shown.
    lbl_safety->hide();

    e_message = edit_box(pnl_tool_bar, "e_message");

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(btn_start);
    row->addWidget(grp_trading);
    row->addWidget(pnl_buttons);
    row->addWidget(chbx_autobuy);
    row->addSpacing(12);
    row->addWidget(lbl_currency);
    // The stretch keeps the button row packed to the left.
    row->addStretch(1);
    // The badge beside the status line, where it takes no room from the step buttons.
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(e_message, 1);
    status->addWidget(lbl_safety);
    auto* bar = new QVBoxLayout(pnl_tool_bar);
    bar->setContentsMargins(4, 4, 4, 4);
    bar->addLayout(row);
    bar->addLayout(status);

    // Not in a layout: place_browser_panel places the browser panel.
    browser_panel = new QWidget(work_page);
    // The objectName is "CEFWindowParent1", not the member's name.
    browser_panel->setObjectName(QStringLiteral("CEFWindowParent1"));

    DevTools = new QWidget(work_page);
    DevTools->setObjectName(QStringLiteral("DevTools"));
    // Zero width and hidden, so the dock takes no room until the window class shows it and sets
    // its width.
    DevTools->setFixedWidth(0);
    DevTools->hide();
    devtools_splitter = new DockSplitter(DevTools, work_page);
    devtools_splitter->setObjectName(QStringLiteral("Splitter1"));
    devtools_splitter->setFixedWidth(5);
    devtools_splitter->hide();

    status_bar = new PanelStatusBar(status_panel_widths, work_page);
    status_bar->setObjectName(QStringLiteral("StatusBar1"));
    lower_status_bar = new PanelStatusBar(status_panel_widths, work_page);
    lower_status_bar->setObjectName(QStringLiteral("StatusBar2"));

    auto* dock_right = new QHBoxLayout;
    dock_right->setSpacing(0);
    // The stretch pushes the splitter and DevTools to the right edge; the space it fills is left
    // for browser_panel, which is placed over it by hand.
    dock_right->addStretch(1);
    dock_right->addWidget(devtools_splitter);
    dock_right->addWidget(DevTools);

    auto* tab = new QVBoxLayout(work_page);
    tab->setContentsMargins(0, 0, 0, 0);
    tab->setSpacing(0);
    tab->addWidget(pnl_tool_bar);
    // The dock row takes all the height between the tool bar and the two status bars.
    tab->addLayout(dock_right, 1);
    tab->addWidget(status_bar);
    tab->addWidget(lower_status_bar);

    // The developer tools are drawn over the browser panel where the two meet.
    devtools_splitter->raise();
    // Raised after browser_panel was created, so the splitter and DevTools stay above it in
    // z-order.
    DevTools->raise();
}

}  // namespace rx42
