/*
 * Binds the four tool groups to the main window in a fixed order, each through its own bind
 * function.
 */
#include "gui/tools/browser_tools.h"

#include "gui/main_window/main_window.h"
#include "gui/tools/tools_menu.h"
#include "gui/tools/connection_tools.h"
#include "gui/tools/download_tools.h"
#include "gui/tools/context_menu_tools.h"

namespace rx42 {

void bind_browser_tools(MainWindow& form)
{
    bind_tools_menu(form);
    bind_download_tools(form);
    bind_connection_tools(form);
    bind_context_menu_tools(form);
}

}  // namespace rx42
