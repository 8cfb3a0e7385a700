/*
 * Trims by moving two indexes inward past characters the predicate calls blank; with TrimEnds::end
 * the start index stays at zero.
 */
#include "core/common/blank_text.h"

namespace rx42 {

QString trim_text(const QString& text, bool (*blank)(QChar), TrimEnds ends)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (ends == TrimEnds::both && first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

}  // namespace rx42
