/*
 * Gives the main window a menu to show the window, report the robot's status, pause new purchases
 * and stop the robot. It also adds a system tray icon carrying that menu where the desktop has a
 * tray. The menu is always built, but the icon only when a tray exists, so icon_ may stay null;
 * show_message() and show_status() check for that. Each action runs through run_handler and
 * reaches the robot via form_.automation. The pause item's check mark follows the robot's
 * paused_changed signal.
 */
#include "gui/trader/tray_icon.h"

#include "core/common/handler_guard.h"
#include "core/events/robot_events.h"
#include "core/trading_limits/purchase_limits.h"
#include "gui/main_window/program_icon.h"
#include "gui/main_window/main_window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>

namespace rx42 {

TrayIcon::TrayIcon(MainWindow& form)
    : QObject(&form)
    , form_(form)
{
    // TraderTools::notify() finds this object by this name.
    setObjectName(QStringLiteral("TrayIcon"));
    // The menu needs a widget parent, so the window owns it rather than this QObject.
    menu_ = new QMenu(&form);
    menu_->setObjectName(QStringLiteral("mnu_tray"));
    show_ = menu_->addAction(QStringLiteral("Показать окно"));
    show_->setObjectName(QStringLiteral("act_tray_show"));
    status_ = menu_->addAction(QStringLiteral("Состояние"));
    status_->setObjectName(QStringLiteral("act_tray_status"));
    // The pause of the notifications' tab and of Telegram's /pause: no new purchase chain, the
    // cycle watching on.
    pause_ = menu_->addAction(QStringLiteral("Пауза: без новых покупок"));
    pause_->setObjectName(QStringLiteral("act_tray_pause"));
    pause_->setCheckable(true);
    menu_->addSeparator();
    stop_ = menu_->addAction(QStringLiteral("Остановить робота"));
    stop_->setObjectName(QStringLiteral("act_tray_stop"));
    connect(show_, &QAction::triggered, this, &TrayIcon::show_window);
    connect(status_, &QAction::triggered, this, &TrayIcon::show_status);
    connect(stop_, &QAction::triggered, this, &TrayIcon::stop_robot);
    connect(pause_, &QAction::triggered, this, &TrayIcon::set_paused);
    if (form_.automation) {
        // The check mark starts from the robot's state and then follows paused_changed; there is
        // no link without a robot.
        pause_->setChecked(form_.automation->unpaid().paused());
        connect(&form_.automation->events(), &RobotEvents::paused_changed, pause_, &QAction::setChecked);
    }

    // Only where the desktop has a notification area; elsewhere the protocol and the window say
    // it all.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Built only after the tray check, so without a tray icon_ stays null.
    icon_ = new QSystemTrayIcon(program_icon(), this);
    icon_->setObjectName(QStringLiteral("tray_icon"));
    icon_->setToolTip(QStringLiteral("rx42"));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Single or double click opens the window; the context click opens the menu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            show_window();
    });
    // The tooltip is refreshed each time the menu opens, not continuously.
    connect(menu_, &QMenu::aboutToShow, this, [this]() { icon_->setToolTip(QStringLiteral("rx42: ") + status_text()); });
    icon_->show();
}

void TrayIcon::show_message(const QString& text)
{
    // The bubble asks for 10 seconds. Without an icon nothing is shown.
    if (icon_)
        icon_->showMessage(QStringLiteral("rx42"), text, QSystemTrayIcon::Information, 10000);
}

QString TrayIcon::status_text() const
{
    const TradingAutomation* robot = form_.automation.get();
    if (!robot)
        return QStringLiteral("робота нет");
    QStringList parts;
    // Running state first, then the current currency, the session's purchase count, a missing
    // offer list and active limits, joined by commas.
    parts << (robot->cycle_running() ? QStringLiteral("робот работает") : QStringLiteral("робот остановлен"));
    if (!robot->current_currency().isEmpty())
        parts << robot->current_currency();
    parts << QStringLiteral("покупок за сессию: %1").arg(robot->purchases().in_session());
    if (robot->offers_gone())
        parts << QStringLiteral("нет списка предложений");
    const QString limits = active_limits_text(robot->limits());
    if (!limits.isEmpty())
        parts << limits;
    QString text = parts.join(QStringLiteral(", "));
    const QString last = form_.ui.e_message->text();
    // The window's last message line goes on a line of its own.
    if (!last.isEmpty())
        text += QStringLiteral("\nПоследнее: ") + last;
    return text;
}

void TrayIcon::show_window()
{
    run_handler([this]() {
        // showNormal() restores a minimised or hidden window before it is raised and focused.
        form_.showNormal();
        form_.raise();
        form_.activateWindow();
    });
}

void TrayIcon::show_status()
{
    run_handler([this]() {
        const QString text = status_text();
        // A bubble where there is a tray, otherwise a dialog box.
        if (icon_)
            show_message(text);
        else
            form_.dialogs().information_box(text);
    });
}

void TrayIcon::set_paused(bool paused)
{
    run_handler([this, paused]() {
        // An unchanged state writes no log line and sets nothing.
        if (!form_.automation || form_.automation->unpaid().paused() == paused)
            return;
        form_.automation->unpaid().set_paused(paused);
        form_.automation->writelog(paused ? QStringLiteral("Пауза: новых покупок не будет")
                                          : QStringLiteral("Пауза снята"));
    });
}

void TrayIcon::stop_robot()
{
    run_handler([this]() {
        if (form_.automation)
            form_.automation->stop_from_tray();
    });
}

}  // namespace rx42
