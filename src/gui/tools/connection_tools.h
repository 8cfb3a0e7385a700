#pragma once

#include "platform/browser/browser_component.h"
#include "platform/network/connection_settings.h"

#include <QObject>
#include <QString>

namespace rx42 {

class TPreferencesFrm;
class TVelkoBrowserFrm;

// The connection preferences: "Preferences..." of the tools menu, and what the window tells the
// user about a proxy's credentials.
class ConnectionTools final : public QObject {
    Q_OBJECT
public:
    explicit ConnectionTools(TVelkoBrowserFrm& form);

    // Fills TPreferencesFrm from the browser component, shows it modally and, when it closes
    // with OK, writes the values back and applies them. OK is taken only with values the runtime
    // can use (the reason is shown in the dialog otherwise); Cancel and the close box change
    // nothing. A proxy the runtime takes only at its start restarts the program, if the user
    // agrees; otherwise nothing changes.
    void Preferences1Click();
    void Chromium1ProxyCredentialsRefused(BrowserId browser, const QString& proxyHost);

    // The dialog's values as settings; `problem` says what keeps them from being used (empty when
    // nothing does).
    static ConnectionSettings read_dialog(const TPreferencesFrm& dialog, QString& problem);

    static const QString kRestartQuestion;

private:
    void write_back(const ConnectionSettings& settings);

    TVelkoBrowserFrm& form_;
};

// Binds "Preferences..." and the proxy's credential messages (bind_browser_tools).
void bind_connection_tools(TVelkoBrowserFrm& form);

}  // namespace rx42
