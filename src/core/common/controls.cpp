/*
 * Builds the message raised for a list index outside a control's items.
 */
#include "core/common/controls.h"

namespace rx42 {

QString list_index_error_text(int index)
{
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

}  // namespace rx42
