#include "core/common/blank_text.h"

namespace rx42 {

QString trim_blanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && is_blank(text.at(first)))
        ++first;
    while (last > first && is_blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

}  // namespace rx42
