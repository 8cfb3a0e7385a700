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

// One day or two joined by a dash ("01.12.2026 - 13.12.2026"; blanks around the dash optional), each
// as every date field takes a day (read_typed_date: "13.12.2026", "2026-12-13", "2026.12.13"), the
// first day not after the last; nothing for any other text.
std::optional<DayRange> parse_day_range(const QString& text);

// The lines as the protocol showed them, each ending in LF, UTF-8.
QByteArray journal_lines_text(const std::vector<JournalLine>& lines);
// The lines as CSV for a spreadsheet, in the program's one CSV format (session_record.h): date,
// time, the run's number in the journal, the message.
QByteArray journal_lines_csv(const std::vector<JournalLine>& lines);

}  // namespace rx42
