/*
 * Adds a history tab to the main window's tabs, bound to the window's dialogs and to the journal
 * path, with the default clock.
 */
#include "gui/history/history_tab_binding.h"

#include "core/settings/file_locations.h"
#include "gui/history/history_tab.h"
#include "gui/main_window/main_window.h"

#include <QTabWidget>

namespace rx42 {

void bind_history_tab(MainWindow& form)
{
    auto* tab = new HistoryTab(form.ui.tabs);
    form.ui.tabs->addTab(tab, QStringLiteral("История"));
    tab->bind(form.dialogs(), []() { return file_locations().journal_path(); });
}

}  // namespace rx42
