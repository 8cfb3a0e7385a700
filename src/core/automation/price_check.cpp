#include "core/automation/price_check.h"

#include "core/common/cp1251.h"
#include "core/common/int_text.h"

namespace rx42 {

QString reading_of_answer(const QString& answer)
{
    if (answer.size() <= kLongestReading)
        return through_cp1251(answer);
    return through_cp1251(answer.left(kQuotedHead)) + QChar(0x2026);
}

QString tomycurr(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'.' && c != u',')
            digits.append(c);
    }
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

int order_count_of(const QString& trimmed_answer)
{
    return parse_int(trimmed_answer).value_or(0);
}

bool in_fake_band(int count, int lower, int upper)
{
    return lower <= count && count <= upper;
}

bool spread_exceeds(int sell, int buy, int threshold)
{
    return qint64(sell) - qint64(buy) > qint64(threshold);
}

int digits_after_last_separator(const QString& text)
{
    const qsizetype last = qMax(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    return last < 0 ? 0 : int(text.size() - last - 1);
}

SpreadCheck check_spread(const QString& sell_text, const QString& buy_text, const QString& threshold_text, bool fake)
{
    SpreadCheck check;
    check.threshold_text = trim_blanks(threshold_text);
    check.buy_text = trim_blanks(buy_text);
    check.sell_text = trim_blanks(sell_text);
    const auto unreadable = [&check](SpreadCheck::Text which) {
        check.verdict = SpreadVerdict::not_a_number;
        check.unreadable = which;
        return check;
    };

    if (check.threshold_text.isEmpty())
        return check;
    if (check.buy_text.isEmpty())
        return unreadable(SpreadCheck::Text::buy);
    if (check.sell_text.isEmpty())
        return check;

    check.buy_digits = tomycurr(check.buy_text);
    check.sell_digits = tomycurr(check.sell_text);
    check.threshold_digits = tomycurr(check.threshold_text);
    const std::optional<int> buy = parse_int(check.buy_digits);
    if (!buy)
        return unreadable(SpreadCheck::Text::buy);
    const std::optional<int> sell = parse_int(check.sell_digits);
    if (!sell)
        return unreadable(SpreadCheck::Text::sell);
    const std::optional<int> threshold = parse_int(check.threshold_digits);
    if (!threshold)
        return unreadable(SpreadCheck::Text::threshold);
    check.buy = *buy;
    check.sell = *sell;
    check.threshold = *threshold;

    if (check.sell <= 0 || check.buy <= 0)
        check.verdict = SpreadVerdict::not_a_price;
    else if (digits_after_last_separator(check.sell_text) != digits_after_last_separator(check.buy_text))
        check.verdict = SpreadVerdict::layouts_differ;
    else if (!spread_exceeds(check.sell, check.buy, check.threshold))
        check.verdict = SpreadVerdict::spread_too_small;
    else if (fake)
        check.verdict = SpreadVerdict::fake;
    else
        check.verdict = SpreadVerdict::buy;
    return check;
}

}  // namespace rx42
