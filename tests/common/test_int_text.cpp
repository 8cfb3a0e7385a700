/*
 * Table-driven checks of integer text parsing and of blank trimming. Each `_data` method fills a
 * table of named rows. QTest then runs the method of the same name without the suffix once per
 * row, and that method fetches the columns with `QFETCH` and compares.
 */
#include "test_common.h"

#include "core/common/blank_text.h"
#include "core/common/handler_guard.h"
#include "core/common/int_text.h"

#include <QTest>

using namespace rx42;

void IntTextTest::parse_int_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("converts");
    QTest::addColumn<int>("value");
    // Leading blanks and tabs are skipped, but any trailing blank fails the whole text, so the
    // parse is not symmetric.
    QTest::newRow("plain") << "2500" << true << 2500;
    QTest::newRow("leading blank") << " 2500" << true << 2500;
    QTest::newRow("leading tab") << "\t7" << true << 7;
    QTest::newRow("trailing blank") << "2500 " << false << 0;
    QTest::newRow("trailing letter") << "2500x" << false << 0;
    QTest::newRow("signs") << "-100" << true << -100;
    QTest::newRow("plus") << "+5" << true << 5;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    // The minimum is built from a long long and narrowed, because the literal 2147483648 does not
    // fit an int before the minus applies.
    QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
    // One past the int maximum must fail rather than wrap.
    QTest::newRow("beyond max") << "2147483648" << false << 0;
    QTest::newRow("far beyond") << "99999999999999999999" << false << 0;
    QTest::newRow("inner space") << "12 345" << false << 0;
    QTest::newRow("point") << "95.5" << false << 0;
    // Only ASCII digits count, so digits of other scripts are refused.
    QTest::newRow("arabic-indic digits") << "\u0661\u0662" << false << 0;
}

void IntTextTest::parse_int()
{
    QFETCH(QString, text);
    QFETCH(bool, converts);
    QFETCH(int, value);
    const auto parsed = rx42::parse_int(text);
    QCOMPARE(parsed.has_value(), converts);
    // The value column is checked only for rows expected to convert; failing rows carry 0, which
    // is never compared.
    if (converts)
        QCOMPARE(*parsed, value);
}

void IntTextTest::str_to_int_error_names_the_text()
{
    try {
        // The error text quotes the rejected input as given.
        str_to_int("2500x");
        QFAIL("no error");
    } catch (const HandlerError& e) {
        QCOMPARE(e.text(), QString("'2500x' is not a valid integer value"));
    }
}

void IntTextTest::trim_blanks_data()
{
    // The blanks are the space and every control character below it, at both ends or at the end
    // alone; inner ones stay.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("both");
    QTest::addColumn<QString>("end");
    QTest::newRow("spaces and tabs") << " \t a b \t " << "a b" << " \t a b";
    QTest::newRow("control characters") << "\x01\x1f" "a\x1f\x01" << "a" << "\x01\x1f" "a";
    QTest::newRow("line breaks only") << " \r\n" << "" << "";
    QTest::newRow("no-break space and DEL are no blanks") << "\u00a0a\x7f" << "\u00a0a\x7f" << "\u00a0a\x7f";
}

void IntTextTest::trim_blanks()
{
    QFETCH(QString, text);
    QFETCH(QString, both);
    QFETCH(QString, end);
    QCOMPARE(rx42::trim_blanks(text), both);
    // The same `is_blank` predicate with `TrimEnds::end` strips only the right side, leaving
    // leading blanks in place.
    QCOMPARE(trim_text(text, is_blank, TrimEnds::end), end);
}
