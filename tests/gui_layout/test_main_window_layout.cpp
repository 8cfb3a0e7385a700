/*
 * Checks the main window as MainWindowUi sets it up on a plain QMainWindow. The checks cover size,
 * position, font and tabs, and each visible control's kind, tab, caption and hint. They also cover
 * the spin edits' values and ranges, the designed contents of lists, memos, the address box,
 * buttons and status bars, and the tools menu order. Finally they cover the browser panel and dev
 * tools placement, and how speed and bit buttons treat the focus. Each test builds a fresh Window,
 * so no state is shared between tests. Data-driven tests use the row's data tag as the object name
 * to look up, so each row name must match exactly one widget.
 */
#include "test_gui_layout.h"

#include "gui/widgets/check_list_box.h"
#include "gui/widgets/dock_splitter.h"
#include "gui/widgets/log_memo.h"
#include "gui/main_window/main_window_ui.h"
#include "gui/widgets/panel_status_bar.h"
#include "gui/widgets/spin_edit.h"
#include "gui/widgets/text_buffer_memo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace rx42;

namespace {

// Holds the form and its UI together: the constructor lets setup fill the empty QMainWindow with
// every widget the tests look up.
struct Window {
    QMainWindow form;
    MainWindowUi ui;
    Window() { ui.setup(&form); }

    template <class W = QWidget>
    W* find(const QString& name) const
    {
        // Searches all descendants of the form, of type W, with that object name.
        const QList<W*> found = form.findChildren<W*>(name);
        // Null when the name is missing or duplicated, so a duplicate fails the caller's null
        // check instead of one widget being picked at random.
        return found.size() == 1 ? found.first() : nullptr;
    }

    // Tests that need real geometry, focus or mouse input call this first and verify its result.
    bool show_active()
    {
        form.show();
        form.activateWindow();
        // True only if the form became the active window before the wait timed out.
        return QTest::qWaitForWindowActive(&form);
    }
};

// A caption is a separate QLabel tied to its control by buddy. This finds the first such label on
// the form, or returns null if none has that buddy.
QLabel* label_of(const QWidget* form, const QWidget* buddy)
{
    for (QLabel* label : form->findChildren<QLabel*>())
        if (label->buddy() == buddy)
            return label;
    return nullptr;
}

}  // namespace

void MainWindowLayoutTest::form_as_designed()
{
    Window w;
    QCOMPARE(w.form.windowTitle(), QStringLiteral("rx42"));
    // The designed size and position, checked before the form is ever shown.
    QCOMPARE(w.form.size(), QSize(1061, 804));
    QCOMPARE(w.form.pos(), QPoint(192, 123));
    QCOMPARE(w.form.font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(w.form.font().pointSize(), 8);
    QCOMPARE(w.ui.tabs->count(), 4);
    // The leading space is part of the designed caption; tab texts are compared exactly.
    QCOMPARE(w.ui.tabs->tabText(0), QStringLiteral(" Работа"));
    QCOMPARE(w.ui.tabs->tabText(1), QStringLiteral("Опции"));
    QCOMPARE(w.ui.tabs->tabText(2), QStringLiteral("График"));
    QCOMPARE(w.ui.tabs->tabText(3), QStringLiteral("Что если"));
    // The work page is the selected tab at start.
    QCOMPARE(w.ui.tabs->currentWidget(), w.ui.work_page);
}

// One row per control whose caption or hint the user reads: the right kind of widget, on the
// right tab, with its exact texts.
void MainWindowLayoutTest::controls_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");

    // The row's name is the widget's object name, which controls() later searches for.
    auto row = [](const char* name, const char* kind, int tab, const QString& caption, const QString& hint) {
        QTest::newRow(name) << QString::fromLatin1(kind) << tab << caption << hint;
    };
    // QCOMPARE on QString treats null and empty alike, so none matches a widget with an empty text
    // or tooltip.
    const QString none;
    // Work tab: bit buttons take the focus, speed buttons do not.
    row("btn_start", "QPushButton", 0, none, "Входим на сайт");
    row("chbx_auto", "QCheckBox", 0, "автомат", none);
    row("btn_search", "QToolButton", 0, none, "Старт поиска цены");
    row("btn_cell_price", "QToolButton", 0, none, "Фейк - контроль");
    row("btn_cell_price2", "QToolButton", 0, none, "Поиск цены продажи");
    row("e_cell_price", "QLineEdit", 0, none, none);
    row("btn_buy_price", "QToolButton", 0, none, "Фейк - контроль");
    row("btn_buy_price2", "QToolButton", 0, none, "Поиск цены покупки ");
    row("e_buy_price", "QLineEdit", 0, none, none);
    row("btn_switcher", "QPushButton", 0, none, "Переключатель Купить/Продать");
    row("Btn_sw_curr", "QPushButton", 0, none, "Переключатель Валют");
    row("e_porog", "QLineEdit", 0, none, "Порог покупки ");
    row("btn_click_buy", "QToolButton", 0, none, "Нажали Купить");
    row("btn_click_all", "QPushButton", 0, none, "Кнопка \"Все\"");
    row("btn_buy_eth", "QPushButton", 0, none, "Купить валюту");
    row("SpeedButton1", "QToolButton", 0, none, "Остановить цикл");
    row("chbx_autobuy", "QCheckBox", 0, "автопокупка", none);
    row("btn2", "QToolButton", 0, none, "Сохранить страницу в файл ");
    row("btn4", "QToolButton", 0, none, "Сохранить настройки");
    row("btn5", "QToolButton", 0, none, none);
    row("btn_size", "QToolButton", 0, none, "Оптимизировать размеры");
    row("Label4", "QLabel", 0, "___", none);
    row("e_message", "QLineEdit", 0, none, none);
    // Options tab.
    // The navigation buttons draw pictures (navigation_buttons_draw_pictures).
    row("BackBtn", "QPushButton", 1, none, "Назад");
    row("ForwardBtn", "QPushButton", 1, none, "Вперед");
    row("ReloadBtn", "QPushButton", 1, none, "Обновить страницу");
    row("StopBtn", "QPushButton", 1, none, "Остановить загрузку");
    row("GoBtn", "QPushButton", 1, ">", none);
    row("ConfigBtn", "QPushButton", 1, "?", none);
    row("grp2", "QGroupBox", 1, "Настройки", none);
    row("grp_timers", "QGroupBox", 1, "Таймеры (ms)", none);
    // kind is tested with inherits(), so namespaced classes must be given with their full
    // qualified name.
    row("chklst1", "rx42::CheckListBox", 1, none, "Контроируемые роботом валюты");
    row("LstCurr", "QListWidget", 1, none, none);
    row("chbx_sound", "QCheckBox", 1, "сигнал", none);
    row("btn1", "QPushButton", 1, "Записать", none);
    row("SpeedButton11", "QToolButton", 1, none, "Мануал");
    row("SpeedButton6", "QToolButton", 1, "Save options", none);
    row("grp3", "QGroupBox", 1, "Протокол", none);
    row("chbx_prot", "QCheckBox", 1, "Вести протокол", none);
    row("mmo_log", "rx42::LogMemo", 1, none, none);
    row("btn_save_log", "QPushButton", 1, "Сохранить протокол в файл", none);
    row("e_script", "QLineEdit", 1, none, none);
    row("BitBtn1", "QPushButton", 1, "Для отладки", "Отладка");
    row("Memo_html", "QPlainTextEdit", 1, none, none);
    row("grp_limits", "QGroupBox", 1, "Ограничения", none);
    row("se_max_session", "rx42::SpinEdit", 1, "0",
        "Сколько покупок робот может сделать с запуска программы; 0 - без предела");
    row("chbx_dry_run", "QCheckBox", 1, "пробный прогон: без подтверждения покупки",
        "Цепочка покупки ничего не нажимает на странице: робот выдерживает её задержки, пишет в протокол, что купил бы, "
        "и продолжает цикл");
    row("chbx_recheck_price", "QCheckBox", 1, "сверять цену перед подтверждением",
        "Перед нажатием кнопки подтверждения цена предложения читается снова; если она не та, на которой решили "
        "купить, покупка отменяется");
    // Chart tab.
    row("ChartView1", "rx42::SpreadChart", 2, none, none);
    row("btn_save_chart", "QPushButton", 2, "Сохранить график (PNG)", "Сохранить график в файл PNG");
}

void MainWindowLayoutTest::controls()
{
    QFETCH(QString, kind);
    QFETCH(int, tab);
    QFETCH(QString, caption);
    QFETCH(QString, hint);

    Window w;
    // The data tag is the object name of the widget under test.
    QWidget* control = w.find(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(control, "exactly one widget of that name");
    // inherits() also accepts subclasses. On failure, the message names the widget's actual class.
    QVERIFY2(control->inherits(kind.toLatin1()), control->metaObject()->className());
    // The control may sit at any depth below the page of the given tab.
    QVERIFY(w.ui.tabs->widget(tab)->isAncestorOf(control));
    // Group boxes show their caption as title, while other widgets use text. Widgets with neither
    // property, such as list widgets and plain text edits, skip the caption check. For line edits,
    // a none caption means the starting text must be empty.
    const char* caption_property = control->inherits("QGroupBox") ? "title" : "text";
    if (control->metaObject()->indexOfProperty(caption_property) >= 0)
        QCOMPARE(control->property(caption_property).toString(), caption);
    // The tooltip is compared for every control, so none requires an empty tooltip.
    QCOMPARE(control->toolTip(), hint);
}

void MainWindowLayoutTest::spin_edits_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    QTest::newRow("se_start") << "Старт" << "Задержка разблокировки кнопок управления " << 4000 << 50 << 10000000;
    QTest::newRow("se_cell_price") << "Задержка перед чтением цены продажи"
                                   << "Задержка перед чтением цены продажи" << 5369 << 50 << 10000000;
    QTest::newRow("se_buy_price") << "Задержка перед чтением цены покупки"
                                  << "Задержка перед чтением  цены закупки" << 5467 << 50 << 10000000;
    QTest::newRow("se_switcher") << "Переключатель операций" << "Задержка перед сменой покупка/продажа" << 2000 << 50
                                 << 10000000;
    // The delays before button presses allow 40..100000; the four reading and switching delays
    // above allow 50..10000000.
    QTest::newRow("se_buy") << "Задержка  кнопки \"Купить\"" << "Задержка перед нажатием кнопки \"Купить\"" << 2000
                            << 40 << 100000;
    QTest::newRow("se_buy_all") << "Задержка перед нажатием кнопки \"Все\""
                                << "Задержка перед нажатием кнопки \"Все\"" << 2000 << 40 << 100000;
    QTest::newRow("se_buy_eth") << "Задержка  кнопки \"Купить валюту\""
                                << "Задержка перед нажатием кнопки \"Купить валюту\"" << 3000 << 40 << 100000;
    // Long enough for one check per currency with the delays above (rotation_floor_ms: 13686).
    QTest::newRow("se_curr_switcher")
        << "Переключатель валют" << "Интервал переключателя валют, задается в пропорции к переключателю операции"
        << 16000 << 40 << 100000;
    QTest::newRow("se_fake1") << "Фейк - контроль" << QString() << 20 << 1 << 100000;
    // A null label skips the buddy-caption lookup. The hint is still compared, so both fake
    // controls must have empty tooltips.
    QTest::newRow("se_fake2") << QString() << QString() << 30 << 1 << 100000;
}

void MainWindowLayoutTest::spin_edits()
{
    QFETCH(QString, label);
    QFETCH(QString, hint);
    QFETCH(int, value);
    QFETCH(int, minimum);
    QFETCH(int, maximum);

    Window w;
    // Looked up as SpinEdit, so a widget of that name but of another type yields null.
    auto* spin = w.find<SpinEdit>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(spin);
    // Every spin edit listed lives on the options page.
    QVERIFY(w.ui.options_page->isAncestorOf(spin));
    // The value is checked as the text the user sees.
    QCOMPARE(spin->text(), QString::number(value));
    QCOMPARE(spin->minimum(), minimum);
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->toolTip(), hint);
    // isNull rather than isEmpty: only rows given QString() skip the caption check.
    if (!label.isNull()) {
        const QLabel* caption = label_of(&w.form, spin);
        QVERIFY(caption);
        QCOMPARE(caption->text(), label);
    }
}

void MainWindowLayoutTest::designed_contents()
{
    Window w;
    const MainWindowUi& ui = w.ui;

    // Five currencies in this order, all unticked at start.
    QCOMPARE(ui.currency_ticks->count(), 5);
    const QStringList currencies = {"ETH", "BNB", "BUSD", "BTC", "USDT"};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(ui.currency_ticks->item(i)->text(), currencies[i]);
        QVERIFY(!ui.currency_ticks->checked(i));
    }
    QCOMPARE(label_of(&w.form, ui.currency_ticks)->text(), QStringLiteral("Валюты"));
    // The rotation list starts with no items.
    QCOMPARE(ui.rotation_list->count(), 0);

    // The protocol memo starts with one empty line; both scroll bars.
    QCOMPARE(ui.mmo_log->document()->blockCount(), 1);
    // A QTextDocument always holds at least one block, so one block with no text means nothing has
    // been appended.
    QVERIFY(ui.mmo_log->toPlainText().isEmpty());
    QCOMPARE(ui.mmo_log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(ui.mmo_log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // The HTML memo is hidden at start and does not wrap lines.
    QVERIFY(ui.Memo_html->isHidden());
    QCOMPARE(ui.Memo_html->lineWrapMode(), QPlainTextEdit::NoWrap);

    // The address box: the P2P page as text and only item; nothing typed is added to it.
    const QString p2p = QStringLiteral("https://p2p.binance.com/ru/trade/buy/ETH?fiat=RUB&payment=ALL");
    QVERIFY(ui.cbbURLCbx->isEditable());
    QCOMPARE(ui.cbbURLCbx->currentText(), p2p);
    QCOMPARE(ui.cbbURLCbx->count(), 1);
    QCOMPARE(ui.cbbURLCbx->itemText(0), p2p);
    // An editable QComboBox by default inserts a newly typed entry when Return is pressed. The
    // count must stay 1, so the box must not keep typed addresses.
    ui.cbbURLCbx->setEditText(QStringLiteral("example.org"));
    QTest::keyClick(ui.cbbURLCbx, Qt::Key_Return);
    QCOMPARE(ui.cbbURLCbx->count(), 1);

    const QFont address = ui.cbbURLCbx->font();
    QCOMPARE(address.family(), QStringLiteral("Tahoma"));
    QVERIFY(address.bold());
    // QFont::pixelSize() gives -1 for a font sized in points, so these fonts must be set in
    // pixels.
    QCOMPARE(address.pixelSize(), 13);
    for (const QPushButton* b : {ui.GoBtn, ui.ConfigBtn}) {
        QCOMPARE(b->font().family(), QStringLiteral("Arial"));
        QVERIFY(b->font().bold());
        QCOMPARE(b->font().pixelSize(), 17);
    }
    // The navigation buttons: a picture each, no text a font could not draw, their captions as
    // accessible names.
    const std::pair<const QPushButton*, const char*> navigation[] = {
        {ui.BackBtn, "3"}, {ui.ForwardBtn, "4"}, {ui.ReloadBtn, "q"}, {ui.StopBtn, "="}};
    // Pictures seen so far; each new one must differ from all of them.
    QList<QImage> pictures;
    for (const auto& [button, caption] : navigation) {
        QVERIFY(button->text().isEmpty());
        // Renders the icon at the button's icon size. A null image means the button has no icon.
        const QImage picture = button->icon().pixmap(button->iconSize()).toImage();
        QVERIFY(!picture.isNull());
        QVERIFY2(!pictures.contains(picture), caption);  // four different pictures
        pictures << picture;
        // The accessible name must be exactly the caption listed beside the button in the table
        // above.
        QCOMPARE(button->accessibleName(), QString::fromLatin1(caption));
    }

    // Both status bars sit on the work page, each with four empty panels of widths 100, 500, 100
    // and 100.
    for (const PanelStatusBar* bar : {ui.status_bar, ui.lower_status_bar}) {
        QVERIFY(ui.work_page->isAncestorOf(bar));
        QCOMPARE(bar->panel_count(), 4);
        const int widths[] = {100, 500, 100, 100};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(bar->panel_width(i), widths[i]);
            QVERIFY(bar->panel_text(i).isEmpty());
        }
    }
}

void MainWindowLayoutTest::tools_menu_items_in_order()
{
    Window w;
    // Lists a menu as text: "-" for a separator, otherwise "name: text". For a submenu entry, the
    // submenu's object name stands in for the action's. Submenus are not entered.
    auto entries = [](const QMenu* menu) {
        QStringList list;
        for (const QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-")
                                      : (a->menu() ? a->menu()->objectName() : a->objectName()) + ": " + a->text());
        return list;
    };
    // The tools menu must be the single widget named PopupMenu1.
    QCOMPARE(w.find<QMenu>("PopupMenu1"), w.ui.tools_menu);
    QCOMPARE(entries(w.ui.tools_menu), QStringList({
        "DevTools1: DevTools", "-",
        "Openfile1: Open file with a FILE URL...", "OpenfilewithaDAT1: Open file with a DATA URL...", "-",
        "Print1: Print", "PrintinPDF1: Print to PDF", "-",
        "Zoom1: Zoom", "-",
        "Preferences1: Preferences...", "Resolvehost1: Resolve host...", "Downloadimage1: Download image...",
        "Simulatekeyboardpresses1: Simulate keyboard presses", "Flushcookies1: Flush cookies", "-",
        "Memoryinfo1: Memory info...",
    }));
    // The zoom submenu is listed on its own, since entries() does not descend into submenus.
    QCOMPARE(entries(w.ui.zoom_menu),
             QStringList({"Inczoom1: Inc zoom", "Deczoom1: Dec zoom", "Resetzoom1: Reset zoom"}));
}

void MainWindowLayoutTest::browser_panel_and_dev_tools_placement()
{
    Window w;
    MainWindowUi& ui = w.ui;
    // Geometry checks need the window shown, active and laid out.
    QVERIFY(w.show_active());

    // Designed place of the browser panel; the tab's layout leaves it alone.
    const QRect panel = ui.browser_panel->geometry();
    // Designed placement: 10 px from the left, directly under the toolbar, 40 px narrower than the
    // tabs, and 100 px short of the form's bottom.
    QCOMPARE(panel.left(), 10);
    QCOMPARE(panel.top(), ui.pnl_tool_bar->geometry().bottom() + 1);
    QCOMPARE(panel.width(), ui.tabs->width() - 40);
    QCOMPARE(panel.height(), w.form.height() - panel.top() - 100);
    // The panel is set by hand to 300x200 before the form shrinks, to show that the shrink leaves
    // that geometry untouched.
    ui.browser_panel->setGeometry(10, panel.top(), 300, 200);
    w.form.resize(600, 400);  // the settings may give any size: the contents never hold it up
    // QTRY_COMPARE waits until the resize has reached the tab widget.
    QTRY_COMPARE(ui.tabs->width(), 600);
    // The form takes exactly 600x400: no minimum size from its contents holds the shrink back.
    QCOMPARE(w.form.size(), QSize(600, 400));
    // Flushes any pending layout events, so the check below sees their effect on the panel.
    QCoreApplication::processEvents();
    QCOMPARE(ui.browser_panel->geometry(), QRect(10, panel.top(), 300, 200));

    // Hidden with width 0 until shown; shown, docked at the right edge with the splitter beside it,
    // above the browser panel.
    QVERIFY(ui.DevTools->isHidden());
    // Hidden dev tools must take no width at all.
    QCOMPARE(ui.DevTools->maximumWidth(), 0);
    QVERIFY(ui.devtools_splitter->isHidden());
    // The splitter is 5 px wide even while hidden.
    QCOMPARE(ui.devtools_splitter->width(), 5);

    ui.devtools_splitter->show();
    ui.DevTools->show();
    // Shown at a fixed 265 px to test where the dock places it.
    ui.DevTools->setFixedWidth(265);
    // Waits for the dock to lay the panel out so that its right edge meets the work page's last
    // pixel column.
    QTRY_COMPARE(ui.DevTools->geometry().right(), ui.work_page->width() - 1);
    QCOMPARE(ui.DevTools->width(), 265);
    // The splitter ends just left of the dev tools, touching them.
    QCOMPARE(ui.devtools_splitter->geometry().right() + 1, ui.DevTools->x());
    QVERIFY(ui.DevTools->geometry().top() > ui.pnl_tool_bar->geometry().bottom());
    QVERIFY(ui.DevTools->geometry().bottom() < ui.status_bar->geometry().top());
    const QList<QObject*> siblings = ui.work_page->children();
    // Among siblings, later children are drawn above earlier ones, so a later index means the dev
    // tools draw above the browser panel.
    QVERIFY(siblings.indexOf(ui.DevTools) > siblings.indexOf(ui.browser_panel));

    // Dragging the splitter to the left widens the panel.
    const QPoint grip(2, ui.devtools_splitter->height() / 2);
    QTest::mousePress(ui.devtools_splitter, Qt::LeftButton, {}, grip);
    QTest::mouseMove(ui.devtools_splitter, grip - QPoint(40, 0));
    QTest::mouseRelease(ui.devtools_splitter, Qt::LeftButton, {}, grip - QPoint(40, 0));
    // 265 + 40 = 305: the drag widens the dev tools by exactly the distance moved, which shows up
    // as the new maximum width.
    QCOMPARE(ui.DevTools->maximumWidth(), 305);
}

// A speed button leaves the keyboard focus where it is, so a spin edit being edited keeps what was
// typed; a bit button takes the focus and the spin edit is brought into its range first.
void MainWindowLayoutTest::speed_buttons_leave_an_edited_spin_edit_as_typed()
{
    Window w;
    MainWindowUi& ui = w.ui;
    // The options tab is made current so that se_buy is visible and can take the focus.
    ui.tabs->setCurrentWidget(ui.options_page);
    QVERIFY(w.show_active());

    ui.se_buy->setFocus();
    QTRY_VERIFY(ui.se_buy->hasFocus());
    // Ctrl+A selects all the text, so typing 5 replaces it. 5 is below se_buy's minimum of 40 from
    // spin_edits_data.
    QTest::keyClick(ui.se_buy, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(ui.se_buy, QStringLiteral("5"));

    // This button does not take the focus, so se_buy keeps both the focus and the out-of-range 5
    // as typed.
    QTest::mouseClick(ui.btn_manual, Qt::LeftButton);
    QVERIFY(ui.se_buy->hasFocus());
    QCOMPARE(ui.se_buy->text(), QStringLiteral("5"));

    // This button takes the focus away from se_buy. Leaving brings se_buy's text into range,
    // clamping 5 up to its minimum of 40.
    QTest::mouseClick(ui.btn_write_settings, Qt::LeftButton);
    QVERIFY(ui.btn_write_settings->hasFocus());
    QCOMPARE(ui.se_buy->text(), QStringLiteral("40"));
}
