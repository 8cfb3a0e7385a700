#pragma once

#include "core/journal/journal_store.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace rx42 {

// Days of the trade journal to export, both ends included, in local time.
struct DayRange {
    QDate first;
    QDate last;
    qint64 from_ms() const;  // the start of `first`
    qint64 to_ms() const;    // the start of the day after `last`
};

// "YYYY.MM.DD" (one day) or "YYYY.MM.DD - YYYY.MM.DD" (blanks around the dash optional), the
// first day not after the last; nothing for any other text.
std::optional<DayRange> parse_day_range(const QString& text);

// The lines as the protocol showed them, each ending in LF, UTF-8.
QByteArray journal_lines_text(const std::vector<JournalLine>& lines);
// The lines as CSV for a spreadsheet (as protocol_csv: UTF-8 with a byte order mark, CR LF, the
// same quoting and defusing): date, time, the run's number in the journal, the message.
QByteArray journal_lines_csv(const std::vector<JournalLine>& lines);

}  // namespace rx42
