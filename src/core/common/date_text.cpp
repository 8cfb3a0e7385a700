/*
 * Formats dates for the screen and reads the date fields' typed spellings into a date with an
 * optional time of day.
 */
#include "core/common/date_text.h"

#include <QRegularExpression>

namespace rx42 {

QString screen_date_time(const QDateTime& at)
{
    return at.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString screen_date_time_ms(qint64 ms_since_epoch)
{
    return screen_date_time(QDateTime::fromMSecsSinceEpoch(ms_since_epoch));
}

QString screen_date(const QDate& day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

std::optional<TypedDate> read_typed_date(const QString& text)
{
    // The day in one of its three spellings, then an optional time of day (hours may have one digit).
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})|(\\d{4})-(\\d{2})-(\\d{2})|(\\d{4})\\.(\\d{2})\\.(\\d{2}))"
        "(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    // QString::trimmed drops surrounding whitespace first, so the anchored pattern has to match
    // the whole remaining text.
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&m](int group) { return m.captured(group).toInt(); };
    // Group 1 marks the day-first spelling and group 4 the ISO one; otherwise it is the year-dot
    // form. QDate turns an impossible day such as 31.02.2026 into an invalid date, which is
    // rejected below.
    QDate day;
    if (m.hasCaptured(1))
        day = QDate(number(3), number(2), number(1));
    else if (m.hasCaptured(4))
        day = QDate(number(4), number(5), number(6));
    else
        day = QDate(number(7), number(8), number(9));
    if (!day.isValid())
        return std::nullopt;
    // Without a time the result is the start of the day, marked day_only.
    if (!m.hasCaptured(10))
        return TypedDate{day.startOfDay(), true};
    // Missing seconds count as zero; an hour above 23 or a minute above 59 makes the time invalid
    // here.
    const QTime time(number(10), number(11), m.hasCaptured(12) ? number(12) : 0);
    if (!time.isValid())
        return std::nullopt;
    const QDateTime at(day, time);
    if (!at.isValid())
        return std::nullopt;
    return TypedDate{at, false};
}

}  // namespace rx42
