#include "core/common/cp1251.h"

#include <array>

namespace rx42 {

namespace {

// Characters of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F in order.
constexpr std::array<char16_t, 64> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

bool in_code_page(char16_t c)
{
    if (c < 0x80 || (c >= 0x0410 && c <= 0x044F))
        return true;
    for (const char16_t high : kHighHalf) {
        if (high == c)
            return true;
    }
    return false;
}

char encode_one(char16_t c)
{
    if (c < 0x80)
        return char(c);
    if (c >= 0x0410 && c <= 0x044F)
        return char(0xC0 + (c - 0x0410));
    for (std::size_t i = 0; i < kHighHalf.size(); ++i) {
        if (kHighHalf[i] == c)
            return char(0x80 + i);
    }
    return '?';
}

}  // namespace

QByteArray to_cp1251(const QString& text)
{
    QByteArray out;
    out.resize(text.size());
    char* dst = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;  // one character outside the code page, one "?"
        dst[n++] = encode_one(c.unicode());
    }
    out.truncate(n);
    return out;
}

QString from_cp1251(const QByteArray& bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (b < 0x80)
            dst[i] = QChar(b);
        else if (b >= 0xC0)
            dst[i] = QChar(char16_t(0x0410 + (b - 0xC0)));
        else
            dst[i] = QChar(kHighHalf[b - 0x80]);
    }
    return out;
}

QString through_cp1251(const QString& text)
{
    // Every character of the code page reads as itself, so a text made of them only (prices,
    // counts, most pages) passes unchanged and shared; otherwise one copy is made, never a
    // second one in between (a page's answer may be megabytes).
    qsizetype kept = 0;
    while (kept < text.size() && in_code_page(text.at(kept).unicode()))
        ++kept;
    if (kept == text.size())
        return text;
    QString out;
    out.reserve(text.size());
    out.append(text.constData(), kept);
    for (qsizetype i = kept; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;  // one character outside the code page, one "?"
        out.append(in_code_page(c.unicode()) ? c : QChar(u'?'));
    }
    return out;
}

}  // namespace rx42
