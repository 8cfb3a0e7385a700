/*
 * Turns a typed day range into epoch bounds and renders journal lines as plain text or CSV.
 * parse_day_range yields a DayRange, whose from_ms and to_ms bound a half-open span of local time.
 * The two writers turn a list of JournalLine into UTF-8 bytes.
 */
#include "core/journal/journal_export.h"

#include "core/automation/session_record.h"
#include "core/common/date_text.h"

#include <QDateTime>

namespace rx42 {

qint64 DayRange::from_ms() const
{
    return first.startOfDay().toMSecsSinceEpoch();
}

qint64 DayRange::to_ms() const
{
    // This is an exclusive end: 1 to 13 December runs up to the start of 14 December.
    return last.addDays(1).startOfDay().toMSecsSinceEpoch();
}

std::optional<DayRange> parse_day_range(const QString& text)
{
    // One day, or two joined by a dash; an ISO day has dashes of its own, so the dash between two
    // days is the one that splits the text into two days.
    const QString t = text.trimmed();
    const auto day = [](const QString& part) -> std::optional<QDate> {
        const std::optional<TypedDate> typed = read_typed_date(part);
        // A date that carries a time of day is not accepted as a day.
        if (!typed || !typed->day_only)
            return std::nullopt;
        return typed->at.date();
    };
    if (const std::optional<QDate> one = day(t))
        return DayRange{*one, *one};
    // Each dash is tried in turn, and the first one whose two sides both read as days decides. A
    // reversed pair gives nothing; no further dashes are tried after it.
    for (qsizetype dash = t.indexOf(u'-'); dash >= 0; dash = t.indexOf(u'-', dash + 1)) {
        const std::optional<QDate> first = day(t.left(dash));
        const std::optional<QDate> last = day(t.mid(dash + 1));
        if (first && last)
            return *last < *first ? std::nullopt : std::optional<DayRange>(DayRange{*first, *last});
    }
    return std::nullopt;
}

QByteArray journal_lines_text(const std::vector<JournalLine>& lines)
{
    QString out;
    for (const JournalLine& line : lines)
        out += line.line + u'\n';
    return out.toUtf8();
}

QByteArray journal_lines_csv(const std::vector<JournalLine>& lines)
{
    QString out = csv_row({QStringLiteral("дата"), QStringLiteral("время"), QStringLiteral("запуск"),
                           QStringLiteral("событие")});
    for (const JournalLine& line : lines) {
        // The epoch milliseconds are shown in local time.
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(line.at_ms);
        out += csv_row({when.toString(QStringLiteral("yyyy-MM-dd")), when.toString(QStringLiteral("hh:mm:ss")),
                        QString::number(line.run), line.message});
    }
    return csv_document(out);
}

}  // namespace rx42
