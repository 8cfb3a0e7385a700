#include "tools/browser_tools.h"

#include "main_window/velko_browser_frm.h"
#include "tools/tools_menu.h"
#include "tools/connection_tools.h"
#include "tools/download_tools.h"
#include "tools/context_menu_tools.h"

namespace rx42 {

void bind_browser_tools(TVelkoBrowserFrm& form)
{
    bind_tools_menu(form);
    bind_download_tools(form);
    bind_connection_tools(form);
    bind_context_menu_tools(form);
}

}  // namespace rx42
