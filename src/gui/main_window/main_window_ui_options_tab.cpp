// The options tab "Опции": address bar, settings, protocol and the debugging script.

#include "gui/main_window/main_window_ui.h"

#include "gui/widgets/check_list_box.h"
#include "gui/widgets/log_memo.h"
#include "gui/main_window/main_window_ui_builders.h"
#include "gui/widgets/spin_edit.h"
#include "gui/widgets/text_buffer_memo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace rx42 {

namespace {

// Builds a text button of fixed size 32 x 28, the same as the navigation buttons, so the address
// bar's buttons line up; autoDefault is off, as it is for the navigation buttons.
QPushButton* symbol_button(QWidget* parent, const char* name, const QString& caption, const QFont& font)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setFont(font);
    button->setAutoDefault(false);
    button->setFixedSize(32, 28);
    return button;
}

// A navigation button draws its picture: the desktop theme's icon, or the style's own where the
// theme has none. Its caption (a character of the Windows symbol font Webdings, which Linux does
// not have: it showed as "3", "4", "q", "=") is kept as its accessible name; its hint says what it
// does.
QPushButton* navigation_button(QWidget* parent, const char* name, const QString& caption, const char* theme_icon,
                               QStyle::StandardPixmap fallback, const QString& hint)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setAccessibleName(caption);
    button->setAccessibleDescription(hint);
    button->setToolTip(hint);
    // QIcon::fromTheme returns the style's standard icon when the theme has no icon of that name.
    button->setIcon(QIcon::fromTheme(QString::fromUtf8(theme_icon), button->style()->standardIcon(fallback)));
    button->setIconSize(QSize(18, 18));
    button->setAutoDefault(false);
    button->setFixedSize(32, 28);
    return button;
}

}  // namespace

void MainWindowUi::setup_options_tab()
{
    using namespace ui;

    // Address bar.
    QFont arial_bold(QStringLiteral("Arial"));
    // Pixel sizes fix the glyph height in pixels whatever the screen's DPI, unlike the point size
    // of the window font.
    arial_bold.setPixelSize(17);
    arial_bold.setBold(true);
    QFont address_font(QStringLiteral("Tahoma"));
    address_font.setPixelSize(13);
    address_font.setBold(true);

    pnlNavButtonPnl = panel(options_page, "pnlNavButtonPnl");
    BackBtn = navigation_button(pnlNavButtonPnl, "BackBtn", QStringLiteral("3"), "go-previous", QStyle::SP_ArrowBack,
                                QStringLiteral("Назад"));
    ForwardBtn = navigation_button(pnlNavButtonPnl, "ForwardBtn", QStringLiteral("4"), "go-next",
                                   QStyle::SP_ArrowForward, QStringLiteral("Вперед"));
    ReloadBtn = navigation_button(pnlNavButtonPnl, "ReloadBtn", QStringLiteral("q"), "view-refresh",
                                  QStyle::SP_BrowserReload, QStringLiteral("Обновить страницу"));
    StopBtn = navigation_button(pnlNavButtonPnl, "StopBtn", QStringLiteral("="), "process-stop", QStyle::SP_BrowserStop,
                                QStringLiteral("Остановить загрузку"));
    auto* nav = new QHBoxLayout(pnlNavButtonPnl);
    nav->setContentsMargins(0, 0, 0, 0);
    nav->setSpacing(2);
    // Added left to right in the order back, forward, reload, stop.
    for (QWidget* w : {BackBtn, ForwardBtn, ReloadBtn, StopBtn})
        nav->addWidget(w);

    pnlURLEditPnl = panel(options_page, "pnlURLEditPnl");
    cbbURLCbx = new QComboBox(pnlURLEditPnl);
    cbbURLCbx->setObjectName(QStringLiteral("cbbURLCbx"));
    cbbURLCbx->setEditable(true);
    cbbURLCbx->setInsertPolicy(QComboBox::NoInsert);  // the list is never added to
    cbbURLCbx->setFont(address_font);
    // The default address is both the list's one entry and the initial edit text.
    cbbURLCbx->addItem(QString::fromUtf8(default_p2p_address));
    cbbURLCbx->setEditText(QString::fromUtf8(default_p2p_address));
    // Expanding together with stretch 1 in the address layout lets the combo take all the width
    // the two fixed buttons leave.
    cbbURLCbx->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    GoBtn = symbol_button(pnlURLEditPnl, "GoBtn", QStringLiteral(">"), arial_bold);
    ConfigBtn = symbol_button(pnlURLEditPnl, "ConfigBtn", QStringLiteral("?"), arial_bold);
    auto* address = new QHBoxLayout(pnlURLEditPnl);
    address->setContentsMargins(0, 0, 0, 0);
    address->setSpacing(2);
    address->addWidget(cbbURLCbx, 1);
    address->addWidget(GoBtn);
    address->addWidget(ConfigBtn);

    auto* address_bar = new QHBoxLayout;
    address_bar->addWidget(pnlNavButtonPnl);
    address_bar->addWidget(pnlURLEditPnl, 1);

    // Settings.
    grp_settings = group_box(options_page, "grp2", QStringLiteral("Настройки"));
    grp_timers = group_box(grp_settings, "grp_timers", QStringLiteral("Таймеры (ms)"));
    // One row of the timer table: the member to fill, its objectName, value, minimum and maximum
    // in ms, caption and hint; a new timer needs only a new entry.
    struct Delay {
        SpinEdit** spin;
        const char* name;
        int value, minimum, maximum;
        QString label, hint;
    };
    // The first four timers run from 50 to 10000000 ms, the last four from 40 to 100000; for
    // example se_curr_switcher starts at 16000 ms.
    const Delay delays[] = {
        {&se_start, "se_start", 4000, 50, 10000000, QStringLiteral("Старт"),
         QStringLiteral("Задержка разблокировки кнопок управления ")},
        {&se_cell_price, "se_cell_price", 5369, 50, 10000000, QStringLiteral("Задержка перед чтением цены продажи"),
         QStringLiteral("Задержка перед чтением цены продажи")},
        {&se_buy_price, "se_buy_price", 5467, 50, 10000000, QStringLiteral("Задержка перед чтением цены покупки"),
         QStringLiteral("Задержка перед чтением  цены закупки")},
        {&se_switcher, "se_switcher", 2000, 50, 10000000, QStringLiteral("Переключатель операций"),
         QStringLiteral("Задержка перед сменой покупка/продажа")},
        {&se_buy, "se_buy", 2000, 40, 100000, QStringLiteral("Задержка  кнопки \"Купить\""),
         QStringLiteral("Задержка перед нажатием кнопки \"Купить\"")},
        {&se_buy_all, "se_buy_all", 2000, 40, 100000, QStringLiteral("Задержка перед нажатием кнопки \"Все\""),
         QStringLiteral("Задержка перед нажатием кнопки \"Все\"")},
        {&se_buy_eth, "se_buy_eth", 3000, 40, 100000, QStringLiteral("Задержка  кнопки \"Купить валюту\""),
         QStringLiteral("Задержка перед нажатием кнопки \"Купить валюту\"")},
        {&se_curr_switcher, "se_curr_switcher", 16000, 40, 100000, QStringLiteral("Переключатель валют"),
         QStringLiteral("Интервал переключателя валют, задается в пропорции к переключателю операции")},
    };
    auto* timers = new QGridLayout(grp_timers);
    timers->setVerticalSpacing(3);
    int line = 0;
    for (const Delay& d : delays) {
        *d.spin = spin_edit(grp_timers, d.name, d.value, d.minimum, d.maximum, d.hint);
        const QByteArray label_name = QByteArray("lbl_") + d.name;
        timers->addWidget(caption_label(grp_timers, label_name.constData(), d.label, *d.spin), line, 0);
        timers->addWidget(*d.spin, line, 1);
        ++line;
    }
    // With eight timers the stretch lands on row 8, keeping the rows packed at the top.
    timers->setRowStretch(line, 1);

    currency_ticks = new CheckListBox(grp_settings);
    currency_ticks->setObjectName(QStringLiteral("chklst1"));
    currency_ticks->setToolTip(QStringLiteral("Контроируемые роботом валюты"));
    // The five currencies in the same order as the price limits.
    currency_ticks->add_items({QStringLiteral("ETH"), QStringLiteral("BNB"), QStringLiteral("BUSD"), QStringLiteral("BTC"),
                        QStringLiteral("USDT")});
    rotation_list = new QListWidget(grp_settings);
    rotation_list->setObjectName(QStringLiteral("LstCurr"));
    // The braced list needs one element type, hence the cast; static_cast compiles only because
    // CheckListBox derives from QListWidget. Both lists get the same fixed 80 x 96 size.
    for (QListWidget* list : {static_cast<QListWidget*>(currency_ticks), rotation_list})
        list->setFixedSize(80, 96);
    QLabel* currencies = caption_label(grp_settings, "lbl_chklst1", QStringLiteral("Валюты"), currency_ticks);

    // The fake-control bounds start at 20 and 30, range 1 to 100000, and get no hint.
    se_fake_low = spin_edit(grp_settings, "se_fake1", 20, 1, 100000);
    se_fake_high = spin_edit(grp_settings, "se_fake2", 30, 1, 100000);
    se_fake_low->setFixedWidth(80);
    se_fake_high->setFixedWidth(80);
    QLabel* fake = caption_label(grp_settings, "lbl_se_fake", QStringLiteral("Фейк - контроль"), se_fake_low);

    chbx_sound = check_box(grp_settings, "chbx_sound", QStringLiteral("сигнал"));
    // An empty hint: the button shows only its caption and the save icon.
    btn_write_settings = bit_button(grp_settings, "btn1", QStringLiteral("Записать"), {}, QStyle::SP_DialogSaveButton);
    btn_manual = speed_button(grp_settings, "SpeedButton11", QStringLiteral("Мануал"), QStyle::SP_DialogHelpButton);

    auto* lists = new QHBoxLayout;
    lists->addWidget(currency_ticks);
    lists->addWidget(rotation_list);
    lists->addStretch(1);
    auto* bounds = new QHBoxLayout;
    bounds->addWidget(se_fake_low);
    bounds->addWidget(se_fake_high);
    bounds->addStretch(1);
    auto* save = new QHBoxLayout;
    save->addWidget(btn_write_settings);
    save->addWidget(btn_manual);
    save->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(currencies);
    right->addLayout(lists);
    right->addWidget(fake);
    right->addLayout(bounds);
    right->addWidget(chbx_sound);
    right->addStretch(1);
    right->addLayout(save);
    auto* settings = new QHBoxLayout(grp_settings);
    settings->addWidget(grp_timers);
    settings->addLayout(right);

    // Debugging script.
    grp_debug = group_box(options_page, "GroupBox3", {});
    e_script = edit_box(grp_debug, "e_script");
    btn_debug_script = bit_button(grp_debug, "BitBtn1", QStringLiteral("Для отладки"), QStringLiteral("Отладка"));
    auto* debug = new QHBoxLayout(grp_debug);
    debug->addWidget(e_script, 1);
    debug->addWidget(btn_debug_script);

    btn_save_options = speed_button(options_page, "SpeedButton6", {}, QStyle::SP_CustomBase, QStringLiteral("Save options"));

    // Protocol.
    grp_protocol = group_box(options_page, "grp3", QStringLiteral("Протокол"));
    chbx_prot = check_box(grp_protocol, "chbx_prot", QStringLiteral("Вести протокол"));
    mmo_log = new LogMemo(grp_protocol);
    mmo_log->setObjectName(QStringLiteral("mmo_log"));
    btn_save_log = bit_button(grp_protocol, "btn_save_log", QStringLiteral("Сохранить протокол в файл"), {});
    auto* protocol = new QVBoxLayout(grp_protocol);
    protocol->addWidget(chbx_prot);
    protocol->addWidget(mmo_log, 1);
    // AlignLeft keeps the button at its natural width instead of spanning the group.
    protocol->addWidget(btn_save_log, 0, Qt::AlignLeft);

    // Hidden buffer of the captured page HTML.
    Memo_html = new TextBufferMemo(options_page);
    Memo_html->setObjectName(QStringLiteral("Memo_html"));
    Memo_html->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Hidden and added to no layout, so it takes no room in the tab.
    Memo_html->hide();

    // Must come before the left column is built, since that column adds grp_limits.
    setup_limits_group();

    auto* left = new QVBoxLayout;
    left->addWidget(grp_settings);
    left->addWidget(grp_limits);
    left->addWidget(grp_debug);
    left->addWidget(btn_save_options, 0, Qt::AlignLeft);
    left->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addLayout(left);
    // The protocol group takes stretch 1, so it gets all the width the left column does not use.
    body->addWidget(grp_protocol, 1);
    auto* tab = new QVBoxLayout(options_page);
    tab->addLayout(address_bar);
    // The body takes stretch 1: the address bar keeps its natural height and the rest goes to the
    // groups.
    tab->addLayout(body, 1);
}

}  // namespace rx42
