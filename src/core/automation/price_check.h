#pragma once

#include "core/common/blank_text.h"

#include <QString>

#include <optional>

namespace rx42 {

// The pieces of the price check that need no window: number texts as the page shows them, the
// fake band and the spread test.

// Prices and order counts are short texts. An answer longer than kLongestReading characters is
// no reading of either, whatever it holds: the price boxes and the protocol show it by its first
// kQuotedHead characters followed by "…", a text that never converts to a number.
inline constexpr qsizetype kLongestReading = 256;
inline constexpr qsizetype kQuotedHead = 64;

// An answer of the page as the price check and the price boxes take it: passed once through code
// page 1251, and cut to its head when it is too long to be a reading. Only the head of a long
// answer is converted.
QString reading_of_answer(const QString& answer);

// The text with every "." and "," removed, other characters kept in order; "0" when nothing is
// left. Prices and the threshold are compared as whole numbers made this way, in units of their
// last digit.
QString tomycurr(const QString& text);

// The order count of an answer (already trimmed): the whole number it holds, or 0 when it holds
// none (letters, empty, beyond the signed 32-bit range).
int order_count_of(const QString& trimmed_answer);

// An offer is fake when its order count lies in [lower, upper], both ends included; the band is
// empty when lower > upper.
bool in_fake_band(int count, int lower, int upper);

// sell − buy > threshold, computed wide enough that no pair of 32-bit values overflows.
bool spread_exceeds(int sell, int buy, int threshold);

// How many characters follow the last "." or "," of a price text; 0 when it has neither. Two
// prices whose digit strings (tomycurr) are compared must share this count, or the comparison
// is made in different units ("96.00" against "95.5" would be 9600 against 955).
int digits_after_last_separator(const QString& text);

// What a buy-side check decides on its texts, before the safety limits.
enum class SpreadVerdict {
    incomplete,      // the threshold or the sell-side price is empty: no check at all
    not_a_number,    // a text does not convert (SpreadCheck::unreadable says which)
    threshold_below_zero,  // a spread below the threshold would still buy: a purchase at a loss
    not_a_price,     // the sell-side or the buy-side price is not above zero
    layouts_differ,  // the two prices have different numbers of digits after their last separator
    spread_too_small,
    fake,            // the spread is wide enough, but the offer is fake
    buy,
};

struct SpreadCheck {
    SpreadVerdict verdict = SpreadVerdict::incomplete;
    // The texts as compared: trimmed, with their separators.
    QString sell_text;
    QString buy_text;
    QString threshold_text;
    // tomycurr of each, and their values where they convert.
    QString sell_digits;
    QString buy_digits;
    QString threshold_digits;
    int sell = 0;
    int buy = 0;
    int threshold = 0;
    // Which text did not convert, for not_a_number.
    enum class Text { none, sell, buy, threshold };
    Text unreadable = Text::none;

    // True when the texts converted and were compared: the check's line ("Проверяем цены")
    // belongs in the protocol.
    bool compared() const { return verdict != SpreadVerdict::incomplete && verdict != SpreadVerdict::not_a_number; }
};

// One text of the check (a price or the threshold) as the check reads it: trimmed, then made
// into digits (tomycurr) and converted. Reading a text once serves every check that shows it, as
// a replay of the journal does for prices that repeat and thresholds it tries.
struct CheckedNumber {
    bool empty = true;           // nothing but blanks
    std::optional<int> value;    // the digits converted, nullopt when they do not
    int decimals = 0;            // digits_after_last_separator of the trimmed text
};

CheckedNumber read_checked_number(const QString& text);

// The verdict of the rules below on texts already read; `unreadable` (when given) says which
// text did not convert for not_a_number.
SpreadVerdict spread_verdict(const CheckedNumber& sell, const CheckedNumber& buy, const CheckedNumber& threshold,
                             bool fake, SpreadCheck::Text* unreadable = nullptr);

// The rules of the buy-side check, on the texts as the price boxes and the threshold box hold
// them (untrimmed) and the result of the last fake control. The rules, in their order:
//  1. an empty threshold ends the check (incomplete); an empty buy-side price is no number; an
//     empty sell-side price ends the check (incomplete);
//  2. the buy-side price, the sell-side price and the threshold, in that order, must convert
//     after trimming and tomycurr;
//  3. the threshold must not be below zero: with -1,00 a spread of -0,99 (a loss) would buy;
//     the window and the settings file refuse such a threshold, and the check never buys on one;
//  4. both prices must be above zero;
//  5. both prices must have the same number of digits after their last separator; which
//     separator is the decimal one is not guessed;
//  6. sell − buy > threshold, compared as digit strings;
//  7. the offer must not be fake.
// No state, no controls: the live check and a replay of recorded checks both decide here.
SpreadCheck check_spread(const QString& sell_text, const QString& buy_text, const QString& threshold_text, bool fake);

// A threshold as typed (the box, the settings file) that the check would read as a number below
// zero ("-200", "-0,50"); one that is no number at all is not below zero.
bool threshold_below_zero(const QString& text);

}  // namespace rx42
