#include "tools/browser_tools.h"

#include "main_window/velko_browser_frm.h"
#include "tools/context_menu_tools.h"

namespace rx42 {

void bind_browser_tools(TVelkoBrowserFrm& form)
{
    bind_context_menu_tools(form);
}

}  // namespace rx42
