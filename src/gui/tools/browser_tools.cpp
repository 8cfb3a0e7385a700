#include "tools/browser_tools.h"

#include "main_window/velko_browser_frm.h"
#include "tools/tools_menu.h"

namespace rx42 {

void bind_browser_tools(TVelkoBrowserFrm& form)
{
    bind_tools_menu(form);
}

}  // namespace rx42
