#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace rx42 {

// A price as a decimal number: units / 10^scale, exactly. Prices are compared and subtracted
// this way where their value matters (the price caps, the spread shown in the export and the
// chart); the purchase decision itself keeps comparing digit strings (tomycurr).
struct DecimalPrice {
    qint64 units = 0;
    int scale = 0;  // digits after the decimal point, 0 to kMaxScale

    static constexpr int kMaxScale = 6;
    static constexpr int kMaxDigits = 12;

    // -1, 0 or 1; exact for any two values read by the functions below.
    int compare(const DecimalPrice& other) const;
    DecimalPrice minus(const DecimalPrice& other) const;
    // "-1234.50": a point before the scale's digits, no grouping.
    QString text() const;
    double to_double() const;
};

// A price as the exchange's page shows it: digits with grouping blanks (space, no-break space,
// thin space, apostrophe) or separators, an optional sign. Which of "." and "," is the decimal
// point: when both appear, the last one; when only one kind appears, it is the decimal point if
// it appears once and is not followed by exactly three digits ("95.50", "95,5"), otherwise it
// groups thousands ("250,900", "1,234,567"), and every grouping separator is followed by three
// digits. "250,900.00" and "250 900,00" are both 250900.00.
// Nothing when the text holds anything else, ends in a separator, or has more than kMaxDigits
// digits or kMaxScale decimals.
std::optional<DecimalPrice> read_page_price(const QString& text);

// A price typed by the user as a limit: digits, blanks between groups allowed, and at most one
// "." or "," as the decimal point ("96", "96.5", "96,50", "250 000"). Three decimals are three
// decimals here ("1.234" is 1.234). Nothing for any other text.
std::optional<DecimalPrice> read_typed_price(const QString& text);

// A typed price the page would write differently: digits, one "." or "," and exactly three
// digits after it ("1,000", "96.125"). Typed, that is a decimal point; on the page it groups
// thousands. A price cap like that is refused rather than guessed.
bool ambiguous_typed_price(const QString& text);

}  // namespace rx42
