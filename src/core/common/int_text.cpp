/*
 * Parses whole numbers from texts digit by digit and turns a failed parse into a HandlerError for
 * handlers.
 */
#include "core/common/int_text.h"

#include "core/common/handler_guard.h"

namespace rx42 {

namespace {

// Spaces and control characters.
bool is_blank(QChar c)
{
    return c.unicode() <= 0x20;
}

}  // namespace

QString trim_blanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && is_blank(text.at(first)))
        ++first;
    while (last > first && is_blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

std::optional<int> parse_int(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only leading blanks are skipped; a trailing blank later fails the digit check.
    while (i < n && is_blank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // An empty text, a text of blanks alone or a lone sign has no digits and does not convert.
    if (i == n)
        return std::nullopt;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        // The magnitude may reach 2147483648 so that -2147483648 still fits; stopping past it
        // keeps a long run of digits from overflowing the accumulator.
        if (magnitude > qint64(2147483648))
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    // Here "2147483648" fails while "-2147483648" passes.
    if (value > 2147483647 || value < -qint64(2147483648))
        return std::nullopt;
    return int(value);
}

QString not_a_valid_integer_text(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

int str_to_int(const QString& text)
{
    if (const auto value = parse_int(text))
        return *value;
    throw HandlerError(not_a_valid_integer_text(text));
}

}  // namespace rx42
