#pragma once

#include "platform/browser/browser_component.h"
#include "platform/network/connection_settings.h"

#include <QObject>
#include <QString>

namespace rx42 {

class PreferencesWindow;
class MainWindow;

// The connection preferences: "Preferences..." of the tools menu, and what the window tells the
// user about a proxy's credentials.
class ConnectionTools final : public QObject {
    Q_OBJECT
public:
    explicit ConnectionTools(MainWindow& form);

    // Fills PreferencesWindow from the browser component, shows it modally and, when it closes
    // with OK, writes the values back and applies them. OK is taken only with values the runtime
    // can use (the reason is shown in the dialog otherwise); Cancel and the close box change
    // nothing. A proxy the runtime takes only at its start restarts the program, if the user
    // agrees; otherwise nothing changes.
    void edit_connection_preferences();
    void browser_proxy_credentials_refused(BrowserId browser, const QString& proxyHost);

    // The dialog's values as settings; `problem` says what keeps them from being used (empty when
    // nothing does).
    static ConnectionSettings read_dialog(const PreferencesWindow& dialog, QString& problem);

    static const QString kRestartQuestion;

private:
    void write_back(const ConnectionSettings& settings);

    MainWindow& form_;
};

// Binds "Preferences..." and the proxy's credential messages (bind_browser_tools).
void bind_connection_tools(MainWindow& form);

}  // namespace rx42
