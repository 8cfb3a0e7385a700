// The tab "Что если": the journal's checks decided again with other settings (its controls live
// in gui/replay).

#include "gui/main_window/main_window_ui.h"

#include "gui/replay/replay_tab.h"

#include <QVBoxLayout>

namespace rx42 {

void MainWindowUi::setup_replay_tab()
{
    ReplayTab1 = new ReplayTab(TabSheet4);
    ReplayTab1->setObjectName(QStringLiteral("ReplayTab1"));
    auto* tab = new QVBoxLayout(TabSheet4);
    tab->setContentsMargins(0, 0, 0, 0);
    tab->addWidget(ReplayTab1);
}

}  // namespace rx42
