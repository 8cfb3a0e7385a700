/*
 * Builds a fixed-size modal dialog of proxy and custom-header controls and keeps it open on OK
 * while a caller-supplied check reports a problem. The constructor creates every control as a
 * child of its group box, sets its starting value and lays out the groups, an initially hidden
 * message label and the two buttons top to bottom. accept asks accept_check for a problem text and
 * passes it to show_message, which shows or hides the label and resizes the dialog by the label's
 * height. Only an empty text lets QDialog::accept run.
 */
#include "gui/preferences_dialog/preferences_window.h"

#include "gui/gui_common/centre_on_screen.h"
#include "gui/main_window/main_window_ui_builders.h"

#include "gui/widgets/spin_edit.h"
#include "platform/network/connection_settings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace rx42 {

namespace {

// Each list starts on its first item, so a new dialog shows "Direct" and "HTTP" until the caller
// picks another index.
QComboBox* drop_down(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

}  // namespace

// The window flags keep a title bar, system menu and close button, and keep the dialog above other
// windows.
PreferencesWindow::PreferencesWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("PreferencesFrm"));
    setWindowTitle(QStringLiteral("Preferences"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // The size is fixed, so layouts cannot grow the dialog; only show_message changes it later, by
    // the message's height.
    setFixedSize(kClientWidth, kClientHeight);

    ProxyGrp = ui::group_box(this, "ProxyGrp", QStringLiteral(" Proxy "));
    // The items' order fixes their indexes, so code that reads or sets currentIndex depends on
    // this order.
    ProxyTypeCbx = drop_down(ProxyGrp, "ProxyTypeCbx",
                             {QStringLiteral("Direct"), QStringLiteral("Autodetect"), QStringLiteral("System"),
                              QStringLiteral("Fixed servers"), QStringLiteral("PAC script")});
    ProxySchemeCb = drop_down(ProxyGrp, "ProxySchemeCb",
                              {QStringLiteral("HTTP"), QStringLiteral("SOCKS4"), QStringLiteral("SOCKS5")});
    ProxySchemeCb->setFixedWidth(70);
    ProxyServerEdt = ui::edit_box(ProxyGrp, "ProxyServerEdt");
    ProxyPortEdt = ui::edit_box(ProxyGrp, "ProxyPortEdt");
    // Five characters hold any port up to 65535; the field has no validator, so the text can still
    // be anything of that length.
    ProxyPortEdt->setMaxLength(5);
    ProxyPortEdt->setText(QStringLiteral("80"));
    ProxyPortEdt->setFixedWidth(60);
    ProxyUsernameEdt = ui::edit_box(ProxyGrp, "ProxyUsernameEdt");
    ProxyPasswordEdt = ui::edit_box(ProxyGrp, "ProxyPasswordEdt");
    ProxyPasswordEdt->setEchoMode(QLineEdit::Password);
    ProxyPasswordEdt->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    ProxyScriptURLEdt = ui::edit_box(ProxyGrp, "ProxyScriptURLEdt");
    ProxyByPassListEdt = ui::edit_box(ProxyGrp, "ProxyByPassListEdt");
    MaxConnectionsPerProxyEdt = new SpinEdit(ProxyGrp);
    MaxConnectionsPerProxyEdt->setObjectName(QStringLiteral("MaxConnectionsPerProxyEdt"));
    // The range only bounds the box; the value comes from
    // ConnectionSettings::kRuntimeConnectionsPerProxy, and the box is disabled below.
    MaxConnectionsPerProxyEdt->set_range(7, 99);
    MaxConnectionsPerProxyEdt->set_value(ConnectionSettings::kRuntimeConnectionsPerProxy);
    MaxConnectionsPerProxyEdt->setFixedWidth(60);
    // The browser runtime offers no way to change it: shown as it is, and not to be changed.
    MaxConnectionsPerProxyEdt->setEnabled(false);
    MaxConnectionsPerProxyHint = new QLabel(QStringLiteral("fixed by the browser"), ProxyGrp);
    MaxConnectionsPerProxyHint->setObjectName(QStringLiteral("MaxConnectionsPerProxyHint"));
    // The same tooltip goes on the disabled box and on its hint label, so hovering over either one
    // gives the reason.
    for (QWidget* widget : {static_cast<QWidget*>(MaxConnectionsPerProxyEdt), static_cast<QWidget*>(MaxConnectionsPerProxyHint)})
        widget->setToolTip(QStringLiteral("The browser runtime (Qt WebEngine) always allows %1 connections per proxy "
                                          "server and offers no way to change it.")
                               .arg(ConnectionSettings::kRuntimeConnectionsPerProxy));
    for (QLineEdit* credential : {ProxyUsernameEdt, ProxyPasswordEdt})
        credential->setToolTip(QStringLiteral("Answered once when an HTTP proxy of \"Fixed servers\" asks for them. "
                                              "SOCKS proxies cannot take them. Once a proxy has accepted a user name "
                                              "and password, the browser keeps that login until rx42 ends: a new "
                                              "password is used after a restart of rx42."));

    auto* server = new QHBoxLayout;
    server->addWidget(ProxySchemeCb);
    // The stretch factor 1 gives the server field all the row's spare width; the scheme box keeps
    // its fixed 70 pixels.
    server->addWidget(ProxyServerEdt, 1);
    auto* proxy = new QFormLayout(ProxyGrp);
    proxy->addRow(QStringLiteral("Type"), ProxyTypeCbx);
    proxy->addRow(QStringLiteral("Server"), server);
    proxy->addRow(QStringLiteral("Port"), ProxyPortEdt);
    proxy->addRow(QStringLiteral("Username"), ProxyUsernameEdt);
    proxy->addRow(QStringLiteral("Password"), ProxyPasswordEdt);
    proxy->addRow(QStringLiteral("Script URL"), ProxyScriptURLEdt);
    proxy->addRow(QStringLiteral("ByPass list"), ProxyByPassListEdt);
    auto* connections = new QHBoxLayout;
    connections->addWidget(MaxConnectionsPerProxyEdt);
    connections->addWidget(MaxConnectionsPerProxyHint, 1);
    proxy->addRow(QStringLiteral("Maximum connections per proxy"), connections);

    CustomHeaderGrp = ui::group_box(this, "CustomHeaderGrp", QStringLiteral(" Custom header "));
    HeaderNameEdt = ui::edit_box(CustomHeaderGrp, "HeaderNameEdt");
    HeaderValueEdt = ui::edit_box(CustomHeaderGrp, "HeaderValueEdt");
    auto* header = new QFormLayout(CustomHeaderGrp);
    header->addRow(QStringLiteral("Name"), HeaderNameEdt);
    header->addRow(QStringLiteral("Value"), HeaderValueEdt);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // With autoDefault off, neither button becomes the default, so pressing Enter in a field does
    // not press OK or Cancel.
    for (QPushButton* button : {Button1, Button2})
        button->setAutoDefault(false);
    // OK goes to the accept override below, so the check can keep the dialog open; Cancel closes
    // at once.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    MessageLbl = new QLabel(this);
    MessageLbl->setObjectName(QStringLiteral("MessageLbl"));
    MessageLbl->setWordWrap(true);
    // Plain text format shows the message literally, so markup-like characters in it are not taken
    // as rich text.
    MessageLbl->setTextFormat(Qt::PlainText);
    MessageLbl->setStyleSheet(QStringLiteral("color: #b00000"));
    MessageLbl->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ProxyGrp);
    layout->addWidget(CustomHeaderGrp);
    // The stretch takes the dialog's spare height, so the message and buttons stay at the bottom
    // and the groups at the top.
    layout->addStretch(1);
    layout->addWidget(MessageLbl);
    layout->addLayout(buttons);
}

// An empty text hides the label and brings the dialog back to kClientHeight, so a message from an
// earlier OK goes once the check passes.
void PreferencesWindow::show_message(const QString& text)
{
    MessageLbl->setText(text);
    MessageLbl->setVisible(!text.isEmpty());
    // The message gets room of its own: the dialog grows by it, the fields keep their size.
    int extra = 0;
    if (!text.isEmpty()) {
        const QMargins margins = layout()->contentsMargins();
        // The label's height at the layout's inner width, plus one layout spacing; with margins of
        // 9 and spacing 6, a 30-pixel message makes the dialog 428 by 424.
        extra = MessageLbl->heightForWidth(kClientWidth - margins.left() - margins.right()) + layout()->spacing();
    }
    setFixedSize(kClientWidth, kClientHeight + extra);
}

void PreferencesWindow::accept()
{
    // With no check set, the problem is empty and OK closes the dialog at once.
    const QString problem = accept_check ? accept_check() : QString();
    show_message(problem);
    if (problem.isEmpty())
        QDialog::accept();
}

void PreferencesWindow::showEvent(QShowEvent* event)
{
    // The dialog is centred before the base show event runs, on each show.
    centre_on_screen(this);
    QDialog::showEvent(event);
}

}  // namespace rx42
