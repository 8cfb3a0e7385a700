/*
 * Turns page answers and typed fields into numbers for the purchase decision. tomycurr drops
 * decimal separators, so a price becomes a whole number on the scale of its decimals;
 * read_checked_number trims a text, parses those digits and counts the decimals; spread_verdict
 * tests three such numbers in a fixed order and names the first that fails; check_spread runs this
 * on the raw texts and keeps their trimmed and stripped forms for the protocol.
 */
#include "core/automation/price_check.h"

#include "core/common/cp1251.h"
#include "core/common/int_text.h"

namespace rx42 {

QString reading_of_answer(const QString& answer)
{
    // Answers up to kLongestReading characters pass whole; longer ones keep their first
    // kQuotedHead characters and end with an ellipsis.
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
    // "95,50" gives "9550"; an empty text, or one of separators only, gives "0".
    return digits.isEmpty() ? QStringLiteral("0") : digits;
}

int order_count_of(const QString& trimmed_answer)
{
    // An answer that does not parse counts as 0 orders.
    return parse_int(trimmed_answer).value_or(0);
}

bool in_fake_band(int count, int lower, int upper)
{
    // Both bounds count: 5 lies in the band 5..10.
    return lower <= count && count <= upper;
}

bool spread_exceeds(int sell, int buy, int threshold)
{
    // Subtracted in 64 bits, so the difference of two ints cannot overflow.
    return qint64(sell) - qint64(buy) > qint64(threshold);
}

int digits_after_last_separator(const QString& text)
{
    const qsizetype last = qMax(text.lastIndexOf(u'.'), text.lastIndexOf(u','));
    // In "95.50" the last separator is at index 2 of 5 characters, giving 2 decimals; a text
    // without one gives 0.
    return last < 0 ? 0 : int(text.size() - last - 1);
}

CheckedNumber read_checked_number(const QString& text)
{
    CheckedNumber number;
    const QString trimmed = trim_blanks(text);
    number.empty = trimmed.isEmpty();
    if (number.empty)
        return number;
    number.value = parse_int(tomycurr(trimmed));
    number.decimals = digits_after_last_separator(trimmed);
    return number;
}

SpreadVerdict spread_verdict(const CheckedNumber& sell, const CheckedNumber& buy, const CheckedNumber& threshold,
                             bool fake, SpreadCheck::Text* unreadable)
{
    const auto not_a_number = [unreadable](SpreadCheck::Text which) {
        if (unreadable)
            *unreadable = which;
        return SpreadVerdict::not_a_number;
    };
    if (threshold.empty)
        return SpreadVerdict::incomplete;
    if (buy.empty)
        return not_a_number(SpreadCheck::Text::buy);
    if (sell.empty)
        return SpreadVerdict::incomplete;
    if (!buy.value)
        return not_a_number(SpreadCheck::Text::buy);
    if (!sell.value)
        return not_a_number(SpreadCheck::Text::sell);
    if (!threshold.value)
        return not_a_number(SpreadCheck::Text::threshold);
    if (*threshold.value < 0)
        return SpreadVerdict::threshold_below_zero;
    if (*sell.value <= 0 || *buy.value <= 0)
        return SpreadVerdict::not_a_price;
    // Stripped values share a scale only with equal decimals: "96.0" (960) against "95.50" (9550)
    // is refused.
    if (sell.decimals != buy.decimals)
        return SpreadVerdict::layouts_differ;
    // The threshold is on the prices' stripped scale: sell "96.00", buy "95.50", threshold "40"
    // gives 9600 - 9550 = 50 > 40, so buy, or fake when the offer is flagged fake.
    if (!spread_exceeds(*sell.value, *buy.value, *threshold.value))
        return SpreadVerdict::spread_too_small;
    return fake ? SpreadVerdict::fake : SpreadVerdict::buy;
}

SpreadCheck check_spread(const QString& sell_text, const QString& buy_text, const QString& threshold_text, bool fake)
{
    SpreadCheck check;
    check.threshold_text = trim_blanks(threshold_text);
    check.buy_text = trim_blanks(buy_text);
    check.sell_text = trim_blanks(sell_text);
    if (!check.threshold_text.isEmpty() && !check.buy_text.isEmpty() && !check.sell_text.isEmpty()) {
        check.buy_digits = tomycurr(check.buy_text);
        check.sell_digits = tomycurr(check.sell_text);
        check.threshold_digits = tomycurr(check.threshold_text);
    }
    const CheckedNumber sell = read_checked_number(check.sell_text);
    const CheckedNumber buy = read_checked_number(check.buy_text);
    const CheckedNumber threshold = read_checked_number(check.threshold_text);
    check.verdict = spread_verdict(sell, buy, threshold, fake, &check.unreadable);
    if (check.compared()) {
        check.buy = *buy.value;
        check.sell = *sell.value;
        check.threshold = *threshold.value;
    }
    return check;
}

bool threshold_below_zero(const QString& text)
{
    const CheckedNumber threshold = read_checked_number(text);
    return threshold.value && *threshold.value < 0;
}

}  // namespace rx42
