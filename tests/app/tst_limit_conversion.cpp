// SPDX-License-Identifier: GPL-3.0-or-later
// The sonar limit across a switch of the measurement unit.
#include "limit_conversion.h"
#include "number_text.h"

#include <QtTest>

#include <cmath>

namespace {

// Rounds a quotient down, for a positive divisor. C++ division cuts toward zero and leaves a
// remainder with the dividend's sign, so a negative remainder means the quotient is one too high:
// -254 / 100 gives -2 with remainder -54, and the result is -3.
long long floor_division(long long dividend, long long divisor)
{
    return dividend / divisor - (dividend % divisor < 0);
}

// Rounded results of the exact decimal products v × 0.3937 and v × 2.54.
long long exact_inches(int v) { return -floor_division(-static_cast<long long>(v) * 3937, 10000); }
// Rounds down, where exact_inches() rounds up by negating before and after the floor: 6 in is 1524
// / 100, so 15 cm, while 15 cm is 59055 / 10000, so 6 in.
long long exact_centimetres(int v) { return floor_division(static_cast<long long>(v) * 254, 100); }

} // namespace

class tst_limit_conversion : public QObject {
    Q_OBJECT

private slots:
    void converts_limits_data();
    void converts_limits();
    void matches_exact_decimal_products();
    void valid_inch_limit_survives_round_trip();
    void never_writes_negative_zero();
};

void tst_limit_conversion::converts_limits_data()
{
    QTest::addColumn<bool>("to_inches");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("15 cm") << true << 15 << QByteArray("6");
    QTest::newRow("6 in") << false << 6 << QByteArray("15");
    QTest::newRow("200 cm") << true << 200 << QByteArray("79");
    QTest::newRow("79 in") << false << 79 << QByteArray("200");
    QTest::newRow("10 cm") << true << 10 << QByteArray("4");
    QTest::newRow("4 in") << false << 4 << QByteArray("10");
    QTest::newRow("80 in grows out of range") << false << 80 << QByteArray("203");
    QTest::newRow("100 cm") << true << 100 << QByteArray("40");
    QTest::newRow("40 in") << false << 40 << QByteArray("101");
    QTest::newRow("11 cm") << true << 11 << QByteArray("5");
    QTest::newRow("5 in") << false << 5 << QByteArray("12");
    QTest::newRow("0 cm") << true << 0 << QByteArray("0");
    QTest::newRow("0 in") << false << 0 << QByteArray("0");
    // -0.3937 rounds up to zero, and the text must carry no minus sign.
    QTest::newRow("-1 cm") << true << -1 << QByteArray("0");
    QTest::newRow("-1 in") << false << -1 << QByteArray("-3");
    QTest::newRow("999 cm") << true << 999 << QByteArray("394");
    QTest::newRow("394 in") << false << 394 << QByteArray("1000");
}

void tst_limit_conversion::converts_limits()
{
    QFETCH(bool, to_inches);
    QFETCH(int, limit);
    QFETCH(QByteArray, text);

    const double converted = to_inches ? limit_in_inches(limit) : limit_in_centimetres(limit);
    QCOMPARE(QByteArray::fromStdString(general_number_text(converted, ',')), text);
}

// Covers every text the three-character box can hold (-99 ... 999, $FFF) and
// the four-digit results the switch itself writes (999 cm -> 394 in -> 1000 cm).
void tst_limit_conversion::matches_exact_decimal_products()
{
    // Both sides are whole numbers that a double holds exactly, so != needs no tolerance. Negative
    // zero equals zero here, so the sign of a zero result is left to never_writes_negative_zero().
    for (int v = -9999; v <= 9999; ++v) {
        if (limit_in_inches(v) != static_cast<double>(exact_inches(v)))
            QFAIL(qPrintable(QString("%1 cm gives %2 in").arg(v).arg(limit_in_inches(v))));
        if (limit_in_centimetres(v) != static_cast<double>(exact_centimetres(v)))
            QFAIL(qPrintable(QString("%1 in gives %2 cm").arg(v).arg(limit_in_centimetres(v))));
    }
}

// Rounding down to centimetres loses less than 1 cm, which is less than 0.3937 in, and rounding up
// on the way back restores it: 5 in gives 12 cm, then 4.7244, then 5.
void tst_limit_conversion::valid_inch_limit_survives_round_trip()
{
    QCOMPARE(limit_in_inches(static_cast<int>(limit_in_centimetres(0))), 0.0);
    for (int inches = 4; inches <= 80; ++inches)
        QCOMPARE(limit_in_inches(static_cast<int>(limit_in_centimetres(inches))), double(inches));
}

void tst_limit_conversion::never_writes_negative_zero()
{
    // -1 and -2 give -0.3937 and -0.7874, which std::ceil would turn into negative zero; -3
    // already rounds to -1. The sign bit shows what a comparison with 0.0 cannot.
    for (int v = -2; v <= 0; ++v)
        QVERIFY2(!std::signbit(limit_in_inches(v)), qPrintable(QString::number(v)));
    QVERIFY(!std::signbit(limit_in_centimetres(0)));
}

QTEST_GUILESS_MAIN(tst_limit_conversion)
#include "tst_limit_conversion.moc"
