/*
 * Tests the CP1251 conversions: all 256 bytes survive decoding then encoding, each decoded byte
 * matches Qt's windows-1251 decoder, and through_cp1251 replaces characters outside the code page
 * with question marks.
 */
#include "test_common.h"

#include "core/common/cp1251.h"

#include <QStringDecoder>
#include <QTest>

using namespace rx42;

void Cp1251Test::every_byte_round_trips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    QCOMPARE(to_cp1251(from_cp1251(all)), all);
}

void Cp1251Test::matches_the_system_codec()
{
    QStringDecoder decoder("windows-1251");
    QVERIFY(decoder.isValid());
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;  // unassigned in the code page
        const QByteArray one(1, char(b));
        // The QString wrap turns the decoder's result object into a comparable string.
        QCOMPARE(from_cp1251(one), QString(decoder.decode(one)));
    }
}

void Cp1251Test::characters_outside_become_question_marks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << "9 600,50" << "9 600,50";
    QTest::newRow("cyrillic") << "Загружаем сайт Ёё" << "Загружаем сайт Ёё";
    QTest::newRow("cjk") << "价格 95" << "?? 95";
    // U+1F600 is two UTF-16 units yet yields one question mark, so replacement is per code point.
    QTest::newRow("emoji is one character") << "a\U0001F600b" << "a?b";
    QTest::newRow("euro and nbsp stay") << "€\u00a0" << "€\u00a0";
    QTest::newRow("latin accents go") << "café" << "caf?";
}

void Cp1251Test::characters_outside_become_question_marks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(through_cp1251(text), expected);
}
