#pragma once

#include <QString>

namespace rx42 {

// Blanks as the program's texts know them (typed boxes, settings values, page answers): the space
// and every control character below it.
inline bool is_blank(QChar c) { return c.unicode() <= 0x20; }

enum class TrimEnds { both, end };

// The text without the characters `blank` tells apart at both ends, or at its end alone.
QString trim_text(const QString& text, bool (*blank)(QChar), TrimEnds ends = TrimEnds::both);

// The text without blanks at both ends.
inline QString trim_blanks(const QString& text) { return trim_text(text, is_blank); }

}  // namespace rx42
