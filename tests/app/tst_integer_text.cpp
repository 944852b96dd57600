// SPDX-License-Identifier: GPL-3.0-or-later
// Integer conversion of limit texts and plain integer text.
#include "integer_text.h"

#include <QtTest>

#include <climits>

// Pins down which texts convert to an int, which are refused and with what message, and how an int
// is written back. Each data method fills a table, and Qt Test runs the method of the same name
// once per row. The non-throwing conversion carries both tables, while the throwing one is checked
// on one good and one bad text.
class tst_integer_text : public QObject {
    Q_OBJECT

private slots:
    void accepts_whole_integer_texts_data();
    void accepts_whole_integer_texts();
    void rejects_everything_else_data();
    void rejects_everything_else();
    void throwing_form_carries_the_message();
    void writes_plain_decimal_data();
    void writes_plain_decimal();
};

void tst_integer_text::accepts_whole_integer_texts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("plain") << QByteArray("200") << 200;
    QTest::newRow("leading blank") << QByteArray(" 12") << 12;
    QTest::newRow("blanks before sign") << QByteArray("   -7") << -7;
    QTest::newRow("plus sign") << QByteArray("+5") << 5;
    QTest::newRow("minus sign") << QByteArray("-7") << -7;
    QTest::newRow("minus zero") << QByteArray("-0") << 0;
    // Only a prefix selects the base: octal would give 8 here.
    QTest::newRow("leading zero is not octal") << QByteArray("010") << 10;
    QTest::newRow("many leading zeros") << QByteArray("0000000000000012") << 12;
    QTest::newRow("largest") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("smallest") << QByteArray("-2147483648") << INT_MIN;
    QTest::newRow("dollar hex") << QByteArray("$FF") << 255;
    QTest::newRow("x hex") << QByteArray("x10") << 16;
    QTest::newRow("X hex") << QByteArray("X10") << 16;
    QTest::newRow("0x hex lower digits") << QByteArray("0xff") << 255;
    QTest::newRow("0X hex mixed digits") << QByteArray("0X1f") << 31;
    QTest::newRow("blank before hex") << QByteArray(" $FF") << 255;
    QTest::newRow("hex zero") << QByteArray("0x0") << 0;
    // Ten digits, but only FF is significant, so the limit of eight digits is not reached.
    QTest::newRow("hex leading zeros do not count") << QByteArray("$00000000FF") << 255;
    // Eight hex digits fill all 32 bits and are taken as two's complement, so the top bit makes
    // the value negative instead of overflowing.
    QTest::newRow("hex eight digits all ones") << QByteArray("$FFFFFFFF") << -1;
    QTest::newRow("hex sign bit") << QByteArray("$80000000") << INT_MIN;
    QTest::newRow("hex largest positive") << QByteArray("0x7FFFFFFF") << INT_MAX;
}

void tst_integer_text::accepts_whole_integer_texts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);

    const integer_conversion result = try_str_to_int(text.toStdString());
    // Prints the conversion's own message when a text is wrongly refused.
    QVERIFY2(result.valid, result.message.c_str());
    QCOMPARE(result.value, value);
    // A successful conversion must leave the message empty.
    QVERIFY(result.message.empty());
}

void tst_integer_text::rejects_everything_else_data()
{
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("blanks only") << QByteArray("   ");
    QTest::newRow("plus only") << QByteArray("+");
    QTest::newRow("minus only") << QByteArray("-");
    QTest::newRow("dollar only") << QByteArray("$");
    QTest::newRow("x only") << QByteArray("x");
    QTest::newRow("0x only") << QByteArray("0x");
    QTest::newRow("0X only") << QByteArray("0X");
    // Needs 33 bits, one more than an int holds.
    QTest::newRow("nine significant hex digits") << QByteArray("0x1FFFFFFFF");
    QTest::newRow("nine hex digits") << QByteArray("$123456789");
    // Decimal does not wrap into the sign bit the way $80000000 does; it is refused.
    QTest::newRow("one above largest") << QByteArray("2147483648");
    QTest::newRow("one below smallest") << QByteArray("-2147483649");
    // Too large even for 64 bits, so a wider accumulator alone would not catch it.
    QTest::newRow("far too large") << QByteArray("99999999999999999999");
    // Blanks are skipped only in front of the number; " 12" converts.
    QTest::newRow("trailing blank") << QByteArray("12 ");
    QTest::newRow("trailing line break") << QByteArray("12\n");
    QTest::newRow("leading line break") << QByteArray("\n12");
    // Only the space counts as a leading blank, not a tab or line break.
    QTest::newRow("leading tab") << QByteArray("\t5");
    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("digits then letter") << QByteArray("12a");
    QTest::newRow("exponent") << QByteArray("1e3");
    QTest::newRow("decimal point") << QByteArray("1.0");
    QTest::newRow("decimal comma") << QByteArray("1,0");
    QTest::newRow("double minus") << QByteArray("--5");
    QTest::newRow("plus minus") << QByteArray("+-5");
    QTest::newRow("blank after sign") << QByteArray("- 5");
    // A sign goes with decimal digits only; no hex form takes one, before or after the prefix.
    QTest::newRow("sign before dollar") << QByteArray("-$5");
    QTest::newRow("sign before 0x") << QByteArray("+0x5");
    QTest::newRow("sign after dollar") << QByteArray("$-5");
    QTest::newRow("blank after dollar") << QByteArray("$ 5");
    QTest::newRow("two prefixes") << QByteArray("0x$5");
    QTest::newRow("doubled x") << QByteArray("0xx5");
    QTest::newRow("not a hex digit") << QByteArray("$G");
    QTest::newRow("sign after digits") << QByteArray("5-");
}

void tst_integer_text::rejects_everything_else()
{
    QFETCH(QByteArray, text);

    const integer_conversion result = try_str_to_int(text.toStdString());
    QVERIFY(!result.valid);
    // The message quotes the text unchanged, blanks and line breaks included; an empty text gives
    // two adjacent quotes.
    QCOMPARE(QByteArray::fromStdString(result.message), "'" + text + "' is not a valid integer value");
}

void tst_integer_text::throwing_form_carries_the_message()
{
    QCOMPARE(str_to_int(" $10"), 16);
    try {
        str_to_int("1 2");
        // Reached only if the call above returns; without it a missing exception would pass
        // unnoticed.
        QFAIL("no exception for an invalid text");
    } catch (const invalid_integer& error) {
        QCOMPARE(QByteArray(error.what()), QByteArray("'1 2' is not a valid integer value"));
    }
}

void tst_integer_text::writes_plain_decimal_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("zero") << 0 << QByteArray("0");
    QTest::newRow("range bound") << 200 << QByteArray("200");
    QTest::newRow("negative") << -1 << QByteArray("-1");
    QTest::newRow("largest") << INT_MAX << QByteArray("2147483647");
    // Its magnitude, 2147483648, does not fit an int, so negating first and then writing digits
    // would overflow.
    QTest::newRow("smallest") << INT_MIN << QByteArray("-2147483648");
}

void tst_integer_text::writes_plain_decimal()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);

    QCOMPARE(QByteArray::fromStdString(integer_text(value)), text);
}

// Needs no window system, since nothing here opens a widget.
QTEST_GUILESS_MAIN(tst_integer_text)
#include "tst_integer_text.moc"
