// The connection preferences: the proxy and the custom request header of the browser.

#include "gui/tools/connection_tools.h"

#include "core/common/dialogs.h"
#include "core/common/handler_guard.h"
#include "core/common/int_text.h"
#include "platform/network/connection_handover.h"
#include "gui/main_window/main_window_ui.h"
#include "gui/main_window/main_window.h"
#include "gui/preferences_dialog/preferences_window.h"
#include "platform/shell/handler_connection.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

namespace rx42 {

// Asked only when the component cannot apply the new proxy while running; yes writes the settings
// and restarts, no leaves them unchanged.
const QString ConnectionTools::kRestartQuestion = QStringLiteral(
    "The browser takes this proxy only when rx42 starts. Restart rx42 now with the new connection preferences?\n\n"
    "The page shown, a run of the robot and settings not saved with \"Записать\" are lost. "
    "No leaves the connection preferences as they were.");

ConnectionTools::ConnectionTools(MainWindow& form)
    : QObject(&form)
    , form_(form)
{
}

ConnectionSettings ConnectionTools::read_dialog(const PreferencesWindow& dialog, QString& problem)
{
    ConnectionSettings s;
    // currentIndex is -1 when the combo has no current item, and that becomes proxy type 0.
    s.proxy_type = qMax(0, dialog.ProxyTypeCbx->currentIndex());
    s.proxy_server = dialog.ProxyServerEdt->text().trimmed();
    // A port that is not an integer, such as "80a" or an empty field, becomes 0, which is what the
    // problem check below sees.
    s.proxy_port = parse_int(dialog.ProxyPortEdt->text().trimmed()).value_or(0);
    // The user name, password and header value keep their spaces as typed; the server, script URL,
    // bypass list and header name are trimmed.
    s.proxy_username = dialog.ProxyUsernameEdt->text();
    s.proxy_password = dialog.ProxyPasswordEdt->text();
    s.proxy_script_url = dialog.ProxyScriptURLEdt->text().trimmed();
    s.proxy_bypass_list = dialog.ProxyByPassListEdt->text().trimmed();
    s.custom_header_name = dialog.HeaderNameEdt->text().trimmed();
    s.custom_header_value = dialog.HeaderValueEdt->text();
    const int scheme = dialog.ProxySchemeCb->currentIndex();
    s.proxy_scheme = scheme == 1 ? ConnectionSettings::scheme_socks4
        : scheme == 2            ? ConnectionSettings::scheme_socks5
                                 : ConnectionSettings::scheme_http;

    // s is returned even when problem is not empty; the caller decides whether to refuse OK.
    problem = connection_settings_problem(s);
    return s;
}

void ConnectionTools::edit_connection_preferences()
{
    PreferencesWindow* dialog = form_.preferences_window;
    if (!dialog)
        return;
    BrowserComponent& c = form_.browser_component;
    const ConnectionSettings& s = c.connection_settings();
    dialog->ProxySchemeCb->setCurrentIndex(s.proxy_scheme == ConnectionSettings::scheme_socks4   ? 1
                                           : s.proxy_scheme == ConnectionSettings::scheme_socks5 ? 2
                                                                                                 : 0);
    dialog->ProxyTypeCbx->setCurrentIndex(s.proxy_type);
    dialog->ProxyServerEdt->setText(s.proxy_server);
    dialog->ProxyPortEdt->setText(QString::number(s.proxy_port));
    dialog->ProxyUsernameEdt->setText(s.proxy_username);
    dialog->ProxyPasswordEdt->setText(s.proxy_password);
    dialog->ProxyScriptURLEdt->setText(s.proxy_script_url);
    dialog->ProxyByPassListEdt->setText(s.proxy_bypass_list);
    dialog->HeaderNameEdt->setText(s.custom_header_name);
    dialog->HeaderValueEdt->setText(s.custom_header_value);
    // Clears any message left in the dialog from an earlier edit.
    dialog->show_message(QString());

    // Nothing is written back unless every value can be used: a bad port or header changes
    // nothing, and the dialog says what to correct.
    ConnectionSettings wanted;
    // Runs on OK and fills wanted each time; a non-empty result keeps the dialog open with that
    // reason. The lambda refers to the local wanted, so it is set to nullptr right after exec
    // returns and cannot outlive this call.
    dialog->accept_check = [dialog, &wanted]() {
        QString problem;
        wanted = read_dialog(*dialog, problem);
        return problem;
    };
    const int result = dialog->exec();
    dialog->accept_check = nullptr;
    // The password stays in the component only.
    dialog->ProxyPasswordEdt->clear();
    if (result != QDialog::Accepted)
        return;

    // Two paths. A proxy the component cannot take while running needs a restart, so it is written
    // only if the user agrees. Otherwise it is written and applied at once.
    if (!c.proxy_applies_at_run_time(wanted)) {
        if (!form_.dialogs().question_box(kRestartQuestion))
            return;
        // Written first so that request_restart receives the new settings read back from the
        // component.
        write_back(wanted);
        request_restart(c.connection_settings());
        form_.close();
        return;
    }
    write_back(wanted);
    // Applies the values that write_back just stored.
    c.update_preferences();
}

void ConnectionTools::write_back(const ConnectionSettings& w)
{
    BrowserComponent& c = form_.browser_component;
    c.set_proxy(w);
    c.set_custom_header(w.custom_header_name, w.custom_header_value);
}

void ConnectionTools::browser_proxy_credentials_refused(BrowserId, const QString& proxyHost)
{
    // The host named is the one the component reported.
    form_.dialogs().message_box(
        QStringLiteral("The proxy server %1 did not accept the user name and password of the connection preferences. "
                       "Correct them in \"Preferences...\"; until then its requests for them are declined.")
            .arg(proxyHost));
}

void bind_connection_tools(MainWindow& form)
{
    auto* tools = new ConnectionTools(form);
    // The slot goes through run_handler instead of calling edit_connection_preferences directly.
    QObject::connect(form.ui.act_preferences, &QAction::triggered, tools,
                     [tools]() { run_handler([tools]() { tools->edit_connection_preferences(); }); });
    connect_handler(&form.browser_component, &BrowserComponent::proxy_credentials_refused, tools,
                     &ConnectionTools::browser_proxy_credentials_refused);
}

}  // namespace rx42
