#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace rx42 {

class SpinEdit;

// The connection preferences window. It has no code of its own: the main window fills the
// controls, shows it modally and reads them back when it closes with OK. The main window's check
// (accept_check) may keep it open on OK, with the reason shown in the dialog.
class PreferencesWindow : public QDialog {
    Q_OBJECT
public:
    explicit PreferencesWindow(QWidget* parent = nullptr);

    // The client area without a message; a message adds its own height below the groups.
    static constexpr int kClientWidth = 428;
    static constexpr int kClientHeight = 388;

    QGroupBox* ProxyGrp = nullptr;            // " Proxy "
    QComboBox* ProxyTypeCbx = nullptr;        // Direct, Autodetect, System, Fixed servers, PAC script
    QComboBox* ProxySchemeCb = nullptr;       // HTTP, SOCKS4, SOCKS5
    QLineEdit* ProxyServerEdt = nullptr;
    QLineEdit* ProxyPortEdt = nullptr;        // at most 5 characters, "80"
    QLineEdit* ProxyUsernameEdt = nullptr;
    QLineEdit* ProxyPasswordEdt = nullptr;    // shows "*" for every character
    QLineEdit* ProxyScriptURLEdt = nullptr;
    QLineEdit* ProxyByPassListEdt = nullptr;
    SpinEdit* MaxConnectionsPerProxyEdt = nullptr;  // 7 to 99, 32, disabled: the runtime's own number
    QLabel* MaxConnectionsPerProxyHint = nullptr;    // why it cannot be changed
    QGroupBox* CustomHeaderGrp = nullptr;     // " Custom header "
    QLineEdit* HeaderNameEdt = nullptr;
    QLineEdit* HeaderValueEdt = nullptr;
    QPushButton* Button1 = nullptr;           // "Ok": closes with the result OK
    QPushButton* Button2 = nullptr;           // "Cancel": closes with the result Cancel
    QLabel* MessageLbl = nullptr;             // why OK did not close the dialog; hidden when empty

    // Asked when the dialog is to close with OK: an empty text lets it close; otherwise the text
    // is shown in MessageLbl and the dialog stays open.
    std::function<QString()> accept_check;
    void show_message(const QString& text);

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace rx42
