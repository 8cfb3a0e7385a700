// The tab "Что если": the journal's checks decided again with other settings (its controls live
// in gui/replay).

#include "gui/main_window/main_window_ui.h"

#include "gui/replay/replay_tab.h"

#include <QVBoxLayout>

namespace rx42 {

void MainWindowUi::setup_replay_tab()
{
    replay_tab = new ReplayTab(replay_page);
    replay_tab->setObjectName(QStringLiteral("ReplayTab1"));
    auto* tab = new QVBoxLayout(replay_page);
    tab->setContentsMargins(0, 0, 0, 0);
    tab->addWidget(replay_tab);
}

}  // namespace rx42
