#include "tools/browser_tools.h"

#include "main_window/velko_browser_frm.h"

namespace rx42 {

void bind_browser_tools(TVelkoBrowserFrm& form)
{
    (void)form;
}

}  // namespace rx42
