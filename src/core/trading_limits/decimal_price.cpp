/*
 * Reads price texts as exact DecimalPrice values, whole units over a power of ten, and compares or
 * subtracts them by bringing both to the larger scale. read_page_price has to decide which of "."
 * and "," is the decimal point. read_typed_price allows one separator and always treats it as the
 * point. Both check the separators and then pass the digits and the point position to assemble.
 * ambiguous_typed_price runs both readers and reports texts they read differently.
 */
#include "core/trading_limits/decimal_price.h"

#include <algorithm>

namespace rx42 {

namespace {

bool is_group_blank(QChar c)
{
    // These blanks are removed before parsing, so "250 900" and "250'900" both read as 250900.
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009) || c == u'\'';
}

qint64 power_of_ten(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Digits and one decimal point at `point` (-1: none); every other separator is grouping.
std::optional<DecimalPrice> assemble(const QString& body, qsizetype point, bool negative)
{
    DecimalPrice price;
    int digits = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // Only ASCII digits. isDigit would also accept digits from other scripts, and for those
        // unicode() - '0' is not the digit's value.
        if (c.isDigit() && c.unicode() < 0x80) {
            // At most 12 digits keep units below 10^12, so aligning by up to 10^6 in compare and
            // minus stays below 10^18, inside qint64.
            if (++digits > DecimalPrice::kMaxDigits)
                return std::nullopt;
            price.units = price.units * 10 + (c.unicode() - u'0');
            // Each digit after the point adds one to the scale: "95.50" gives units 9550, scale 2.
            // Grouping separators are skipped and add nothing.
            if (point >= 0 && i > point)
                ++price.scale;
        }
    }
    // More than six decimals is refused: "1.1234567" gives nothing.
    if (digits == 0 || price.scale > DecimalPrice::kMaxScale)
        return std::nullopt;
    if (negative)
        price.units = -price.units;
    return price;
}

// The text without surrounding blanks and its sign split off; empty when nothing is left.
QString unsigned_body(const QString& text, bool& negative)
{
    QString body = text.trimmed();
    negative = false;
    if (!body.isEmpty() && (body.front() == u'-' || body.front() == u'+')) {
        negative = body.front() == u'-';
        body.remove(0, 1);
    }
    return body;
}

}  // namespace

int DecimalPrice::compare(const DecimalPrice& other) const
{
    // Both have at most kMaxDigits digits and kMaxScale decimals: aligned they stay far below
    // the 64-bit range.
    const int common = qMax(scale, other.scale);
    // Example: 95.5 (955, scale 1) against 96.50 (9650, scale 2) gives common 2, a = 9550 and b =
    // 9650, so the result is -1.
    const qint64 a = units * power_of_ten(common - scale);
    const qint64 b = other.units * power_of_ten(common - other.scale);
    return a < b ? -1 : (a > b ? 1 : 0);
}

DecimalPrice DecimalPrice::minus(const DecimalPrice& other) const
{
    const int common = qMax(scale, other.scale);
    return DecimalPrice{units * power_of_ten(common - scale) - other.units * power_of_ten(common - other.scale), common};
}

QString DecimalPrice::text() const
{
    QString digits = QString::number(units < 0 ? -units : units);
    if (scale > 0) {
        // Pads with zeros so there is a digit before the point: units 5 at scale 2 gives "005",
        // then "0.05".
        if (digits.size() <= scale)
            digits = QString(scale + 1 - digits.size(), u'0') + digits;
        digits.insert(digits.size() - scale, u'.');
    }
    return units < 0 ? u'-' + digits : digits;
}

double DecimalPrice::to_double() const
{
    return double(units) / double(power_of_ten(scale));
}

std::optional<DecimalPrice> read_page_price(const QString& text)
{
    bool negative = false;
    QString body = unsigned_body(text, negative);
    // Runs after the sign is removed, so "- 1 000" reads as -1000.
    body.removeIf(is_group_blank);
    if (body.isEmpty())
        return std::nullopt;
    qsizetype last_point = -1, last_comma = -1;
    int points = 0, commas = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'.') {
            last_point = i;
            ++points;
        } else if (c == u',') {
            last_comma = i;
            ++commas;
        } else if (!(c.isDigit() && c.unicode() < 0x80)) {
            return std::nullopt;
        }
    }
    const QChar first = body.front(), last = body.back();
    // A separator at either end is refused, before the point is chosen.
    if (first == u'.' || first == u',' || last == u'.' || last == u',')
        return std::nullopt;

    qsizetype point = -1;
    if (points > 0 && commas > 0) {
        // With both kinds present, the later one is the point: "1,234.5" puts it at ".", and
        // "1.234,5" at ",".
        point = qMax(last_point, last_comma);
        // The decimal point is the only one of its kind.
        if ((point == last_point && points > 1) || (point == last_comma && commas > 1))
            return std::nullopt;
    } else if (points + commas == 1) {
        const qsizetype at = points ? last_point : last_comma;
        // A single separator followed by exactly three digits is a grouping: "250,900" is 250900,
        // while "95,5" and "95.50" have a decimal point.
        if (body.size() - at - 1 != 3)
            point = at;
    }
    // Every grouping separator is followed by three digits: "9.5.00" is no price.
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (i == point || (body.at(i) != u'.' && body.at(i) != u','))
            continue;
        qsizetype run = 0;
        // Example: "9.5.00" has two points, so point stays -1. The first "." is followed by one
        // digit, so the text is refused. "1,234,567" passes.
        while (i + 1 + run < body.size() && body.at(i + 1 + run).isDigit())
            ++run;
        if (run != 3)
            return std::nullopt;
    }
    return assemble(body, point, negative);
}

std::optional<DecimalPrice> read_typed_price(const QString& text)
{
    bool negative = false;
    QString body = unsigned_body(text, negative);
    // Any sign is refused, including an explicit "+".
    if (negative || text.trimmed().startsWith(u'+'))
        return std::nullopt;
    body.removeIf(is_group_blank);
    qsizetype point = -1;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'.' || c == u',') {
            // A second separator, or one at either end, is refused: "1.2.3" and ".5" give nothing.
            if (point >= 0 || i == 0 || i == body.size() - 1)
                return std::nullopt;
            point = i;
        } else if (!(c.isDigit() && c.unicode() < 0x80)) {
            return std::nullopt;
        }
    }
    return assemble(body, point, false);
}

bool ambiguous_typed_price(const QString& text)
{
    if (!read_typed_price(text) || !read_page_price(text))
        return false;
    QString body = text.trimmed();
    body.removeIf(is_group_blank);
    const qsizetype point = std::max(body.lastIndexOf(u'.'), body.lastIndexOf(u','));
    // Example: "1,000" typed is 1.000 (units 1000, scale 3), while the page reads it as 1000.
    return point > 0 && body.size() - point - 1 == 3;
}

}  // namespace rx42
