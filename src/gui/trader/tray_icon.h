#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

class QAction;
class QMenu;


namespace rx42 {

class MainWindow;

// The program's icon in the desktop's notification area, from the start (where the desktop has
// one), with a menu: show the window, the robot's state, pause new purchases, stop the cycle. The robot's desktop
// notifications show as its messages. A child of the window.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(MainWindow& form);

    // Null where the desktop has no notification area.
    QSystemTrayIcon* icon() const { return icon_; }
    QMenu* menu() const { return menu_; }
    QAction* show_action() const { return show_; }
    QAction* status_action() const { return status_; }
    QAction* pause_action() const { return pause_; }
    QAction* stop_action() const { return stop_; }

    // A message from the icon (a purchase, a limit, the watchdog); nothing without a notification
    // area.
    void show_message(const QString& text);
    // The robot's state in a line: running or not, the currency, the purchases of the session, a
    // dry run or limits, the page without offers; the last protocol line.
    QString status_text() const;

private slots:
    void show_window();
    void show_status();
    void set_paused(bool paused);
    void stop_robot();

private:
    MainWindow& form_;
    QMenu* menu_ = nullptr;
    QAction* show_ = nullptr;
    QAction* status_ = nullptr;
    QAction* pause_ = nullptr;
    QAction* stop_ = nullptr;
    QPointer<QSystemTrayIcon> icon_;
};

}  // namespace rx42
