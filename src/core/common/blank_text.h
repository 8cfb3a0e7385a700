#pragma once

#include <QString>

namespace rx42 {

// Blanks as the program's texts know them (typed boxes, settings values, page answers): the space
// and every control character below it.
inline bool is_blank(QChar c) { return c.unicode() <= 0x20; }

// The text without blanks at both ends.
QString trim_blanks(const QString& text);

}  // namespace rx42
