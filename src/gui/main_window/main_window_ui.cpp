/*
 * Builds the main window's widgets. The factory functions in namespace ui each make one kind of
 * control, parent it, give it its object name and usually a tooltip, and fix some sizes.
 * MainWindowUi::setup names and sizes the form, adds the four tabs, fills each tab and the tools
 * menu, and then places the browser panel. That last step reads pnl_tool_bar and browser_panel, so
 * both must be set by the time the tab setups have run.
 */
#include "gui/main_window/main_window_ui.h"

#include "gui/main_window/main_window_ui_builders.h"
#include "gui/widgets/spin_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <limits>

namespace rx42 {

namespace ui {

// An empty caption gives an icon-only button fixed at 25×25. A non-empty caption gives a text-only
// button, and `icon` is ignored. With Qt::NoFocus, clicking the button leaves the keyboard focus
// where it was.
QToolButton* speed_button(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon,
                          const QString& caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    if (caption.isEmpty()) {
        button->setIcon(button->style()->standardIcon(icon));
        button->setFixedSize(25, 25);
    } else {
        button->setText(caption);
    }
    return button;
}

// Here SP_CustomBase stands for "no icon". An empty caption fixes the button at 30×25, with or
// without an icon. With auto-default off, pressing Enter in the surrounding window does not click
// it.
QPushButton* bit_button(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    if (icon != QStyle::SP_CustomBase)
        button->setIcon(button->style()->standardIcon(icon));
    if (caption.isEmpty())
        button->setFixedSize(30, 25);
    return button;
}

QLineEdit* edit_box(QWidget* parent, const char* name, const QString& hint)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setToolTip(hint);
    // This lifts QLineEdit's default limit of 32767 characters.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QCheckBox* check_box(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

SpinEdit* spin_edit(QWidget* parent, const char* name, int value, int minimum, int maximum, const QString& hint)
{
    auto* spin = new SpinEdit(parent);
    spin->setObjectName(QString::fromUtf8(name));
    spin->setToolTip(hint);
    spin->set_range(minimum, maximum);
    spin->set_value(value);
    spin->setFixedWidth(90);
    return spin;
}

QFrame* panel(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromUtf8(name));
    return frame;
}

QGroupBox* group_box(QWidget* parent, const char* name, const QString& caption)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromUtf8(name));
    return group;
}

QLabel* caption_label(QWidget* parent, const char* name, const QString& caption, QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromUtf8(name));
    // Plain text: the caption's characters are shown as they are, never read as markup. A null
    // buddy leaves the label without one.
    label->setTextFormat(Qt::PlainText);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

}  // namespace ui

void MainWindowUi::setup(QMainWindow* form)
{
    // A name the form already has is kept; only an unnamed form gets this one.
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("VelkoBrowserFrm"));
    form->setWindowTitle(QStringLiteral("rx42"));
    form->setFont(QFont(QStringLiteral("Tahoma"), 8));
    // This is the designed position and inner size. The window geometry read from the settings
    // file may replace it later.
    form->move(192, 123);
    form->resize(1061, 804);

    tabs = new QTabWidget(form);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    // The window may be made (or loaded from the settings) smaller than its contents; they are
    // clipped then, never forcing the window's size.
    tabs->setMinimumSize(1, 1);
    form->setCentralWidget(tabs);

    work_page = new QWidget;
    work_page->setObjectName(QStringLiteral("TabSheet1"));
    tabs->addTab(work_page, QStringLiteral(" Работа"));
    options_page = new QWidget;
    options_page->setObjectName(QStringLiteral("TabSheet2"));
    tabs->addTab(options_page, QStringLiteral("Опции"));
    chart_page = new QWidget;
    chart_page->setObjectName(QStringLiteral("TabSheet3"));
    tabs->addTab(chart_page, QStringLiteral("График"));
    replay_page = new QWidget;
    replay_page->setObjectName(QStringLiteral("TabSheet4"));
    tabs->addTab(replay_page, QStringLiteral("Что если"));

    setup_work_tab();
    setup_options_tab();
    setup_chart_tab();
    setup_replay_tab();
    setup_tools_menu(form);

    // The work tab is put in front, whichever tab was added or filled last.
    tabs->setCurrentWidget(work_page);

    // The browser panel's designed place, until place_browser_panel takes over.
    const int top = pnl_tool_bar->height();
    // Were the tool bar 30 high, an 1061×804 form would give the panel 10, 30, 1021 wide and 674
    // high. Unlike place_browser_panel, this uses the form's inner size, not the tabs' width and
    // the outer height.
    browser_panel->setGeometry(10, top, form->width() - 40, form->height() - top - 100);
}

void MainWindowUi::setup_tools_menu(QWidget* form)
{
    tools_menu = new QMenu(form);
    tools_menu->setObjectName(QStringLiteral("PopupMenu1"));

    // The helper adds a captioned action to whichever menu it is given and names it. That lets the
    // zoom items go into the submenu rather than into tools_menu.
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromUtf8(name));
        return action;
    };

    act_devtools = item(tools_menu, "DevTools1", QStringLiteral("DevTools"));
    tools_menu->addSeparator();
    act_open_file = item(tools_menu, "Openfile1", QStringLiteral("Open file with a FILE URL..."));
    act_open_file_as_data = item(tools_menu, "OpenfilewithaDAT1", QStringLiteral("Open file with a DATA URL..."));
    tools_menu->addSeparator();
    act_print = item(tools_menu, "Print1", QStringLiteral("Print"));
    act_print_pdf = item(tools_menu, "PrintinPDF1", QStringLiteral("Print to PDF"));
    tools_menu->addSeparator();
    zoom_menu = tools_menu->addMenu(QStringLiteral("Zoom"));
    zoom_menu->setObjectName(QStringLiteral("Zoom1"));
    act_zoom_in = item(zoom_menu, "Inczoom1", QStringLiteral("Inc zoom"));
    act_zoom_out = item(zoom_menu, "Deczoom1", QStringLiteral("Dec zoom"));
    act_zoom_reset = item(zoom_menu, "Resetzoom1", QStringLiteral("Reset zoom"));
    tools_menu->addSeparator();
    act_preferences = item(tools_menu, "Preferences1", QStringLiteral("Preferences..."));
    act_resolve_host = item(tools_menu, "Resolvehost1", QStringLiteral("Resolve host..."));
    act_download_image = item(tools_menu, "Downloadimage1", QStringLiteral("Download image..."));
    act_simulate_key_presses = item(tools_menu, "Simulatekeyboardpresses1", QStringLiteral("Simulate keyboard presses"));
    act_flush_cookies = item(tools_menu, "Flushcookies1", QStringLiteral("Flush cookies"));
    tools_menu->addSeparator();
    act_memory_info = item(tools_menu, "Memoryinfo1", QStringLiteral("Memory info..."));
}

}  // namespace rx42
