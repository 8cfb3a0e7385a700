#include "core/journal/journal_export.h"

#include "core/automation/trade_journal.h"

#include <QDateTime>
#include <QRegularExpression>

namespace rx42 {

qint64 DayRange::from_ms() const
{
    return first.startOfDay().toMSecsSinceEpoch();
}

qint64 DayRange::to_ms() const
{
    return last.addDays(1).startOfDay().toMSecsSinceEpoch();
}

std::optional<DayRange> parse_day_range(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{4}\\.\\d{2}\\.\\d{2})(?:\\s*-\\s*(\\d{4}\\.\\d{2}\\.\\d{2}))?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString format = QStringLiteral("yyyy.MM.dd");
    const QDate first = QDate::fromString(m.captured(1), format);
    const QDate last = m.hasCaptured(2) ? QDate::fromString(m.captured(2), format) : first;
    if (!first.isValid() || !last.isValid() || last < first)
        return std::nullopt;
    return DayRange{first, last};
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
    QString out = QStringLiteral("дата,время,запуск,событие\r\n");
    for (const JournalLine& line : lines) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(line.at_ms);
        out += when.toString(QStringLiteral("yyyy-MM-dd,hh:mm:ss,")) + QString::number(line.run) + u','
               + csv_field(line.message) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}

}  // namespace rx42
