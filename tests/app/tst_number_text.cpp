// SPDX-License-Identifier: GPL-3.0-or-later
// Readouts and general number text; also run under a comma locale, which must not change them.
#include "limit_conversion.h"
#include "number_text.h"

#include <QtTest>

#include <cfloat>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

// Checks two number formatters against exact expected strings: general text with up to 15
// significant digits and a chosen separator, and readouts driven by a small printf-like format.
// The helpers below rebuild values with the same float and double steps that the expected digits
// depend on, so changing a cast or the order of a product changes results. Qt Test feeds each
// table row to the slot of the same name without _data. The last slot confirms that the
// comma-locale run really has a comma locale.
constexpr float length_factor = 0.025f;

// A live reading is stored in single precision; a reading on demand is not.
double live_inches(int reading) { return static_cast<float>(reading * inch_unit_factor); }
// Widening the factor before multiplying avoids the rounding to float that a live reading gets.
// For 50 this decides the last digit: the live value 19.68499947 reads 19.68, while the value on
// demand reads 19.69.
double demand_inches(int reading) { return reading * static_cast<double>(inch_unit_factor); }
// The factor is widened as a float, so its small excess over 0.025 stays in the result: 3600
// counts give 90.0000013411045, not 90.
double length(int count, double unit) { return count * static_cast<double>(length_factor) * unit; }

const double inch = inch_unit_factor;

} // namespace

class tst_number_text : public QObject {
    Q_OBJECT

private slots:
    void general_text_data();
    void general_text();
    void general_text_of_extreme_values();
    void readout_data();
    void readout();
    void readout_refuses_other_formats_data();
    void readout_refuses_other_formats();
    void comma_locale_is_in_force();
};

void tst_number_text::general_text_data()
{
    // Values streamed into a row must match the column types exactly, which is why whole numbers
    // are written as 6.0 and texts are wrapped in QByteArray.
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("live inch reading") << live_inches(25) << '.' << QByteArray("9.84249973297119");
    QTest::newRow("live inch reading, comma") << live_inches(25) << ',' << QByteArray("9,84249973297119");
    QTest::newRow("live inch reading of 50") << live_inches(50) << '.' << QByteArray("19.6849994659424");
    QTest::newRow("length of 3600 counts") << length(3600, 1.0) << '.' << QByteArray("90.0000013411045");
    QTest::newRow("whole") << 6.0 << '.' << QByteArray("6");
    QTest::newRow("whole, comma") << 79.0 << ',' << QByteArray("79");
    QTest::newRow("tenth") << 0.1 << '.' << QByteArray("0.1");
    QTest::newRow("negative") << -2.5 << '.' << QByteArray("-2.5");
    QTest::newRow("negative, comma") << -2.5 << ',' << QByteArray("-2,5");
    QTest::newRow("zero") << 0.0 << '.' << QByteArray("0");
    // General text drops the sign of zero, whereas a readout keeps it, as the "-0" rows of the
    // readout table show.
    QTest::newRow("negative zero") << -0.0 << '.' << QByteArray("0");
    QTest::newRow("binary noise dropped") << 0.1 + 0.2 << '.' << QByteArray("0.3");
    QTest::newRow("third") << 1.0 / 3 << '.' << QByteArray("0.333333333333333");
    QTest::newRow("two thirds round up") << 2.0 / 3 << '.' << QByteArray("0.666666666666667");
    // Both this value and the next are exact in binary, so they are true ties. Rounding half to
    // even would give ...440 here and ...344 in the next row.
    QTest::newRow("16th digit exactly 5 rounds up") << 1234567890123445.0 << '.' << QByteArray("1234567890123450");
    QTest::newRow("exact half rounds up, not to even") << 123456789012344.5 << '.' << QByteArray("123456789012345");
    // The exact binary values lie just below the half: ...45496 and ...99467.
    QTest::newRow("just below half stays") << 0.1234567890123455 << '.' << QByteArray("0.123456789012345");
    QTest::newRow("just below half of nines stays") << 9.999999999999995 << '.' << QByteArray("9.99999999999999");
    QTest::newRow("just above half rounds up") << 0.5000000000000006 << '.' << QByteArray("0.500000000000001");
    // The round-up runs through all fifteen nines, so the integer part grows from 14 to 15 digits
    // and the decimal part disappears.
    QTest::newRow("carry adds a digit") << 99999999999999.95 << '.' << QByteArray("100000000000000");
    QTest::newRow("large stays fixed") << 1e20 << '.' << QByteArray("100000000000000000000");
    QTest::newRow("small stays fixed") << 1.5e-7 << '.' << QByteArray("0.00000015");
    QTest::newRow("tiny stays fixed") << -1e-20 << ',' << QByteArray("-0,00000000000000000001");
}

void tst_number_text::general_text()
{
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QByteArray, text);

    QCOMPARE(QByteArray::fromStdString(general_number_text(value, separator)), text);
}

void tst_number_text::general_text_of_extreme_values()
{
    // Digits after the 15th are replaced by zeros, so the binary tail of 1e300 must not show.
    QCOMPARE(QByteArray::fromStdString(general_number_text(1e300, '.')), "1" + QByteArray(300, '0'));
    // 4.940656458412465441...e-324, rounded up at the 15th digit.
    QCOMPARE(QByteArray::fromStdString(general_number_text(DBL_TRUE_MIN, '.')),
             "0." + QByteArray(323, '0') + "494065645841247");
    // The first 16 characters are the sign and the 15 significant digits; the 16th digit of
    // DBL_MAX is a 5 followed by more, so ...231 becomes ...232.
    QCOMPARE(QByteArray::fromStdString(general_number_text(-DBL_MAX, '.')).left(16), QByteArray("-179769313486232"));
    // One sign plus the 309 integer digits of DBL_MAX, with no separator or decimals after them.
    QCOMPARE(general_number_text(-DBL_MAX, '.').size(), std::size_t(1 + 309));
}

void tst_number_text::readout_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("reading in cm") << 25.0 << QByteArray("%.0f") << QByteArray("25");
    QTest::newRow("reading in inch on demand") << demand_inches(25) << QByteArray("%.2f") << QByteArray("9.84");
    QTest::newRow("live reading in inch") << live_inches(25) << QByteArray("%.2f") << QByteArray("9.84");
    QTest::newRow("50 in inch on demand") << demand_inches(50) << QByteArray("%.2f") << QByteArray("19.69");
    QTest::newRow("50 in inch live") << live_inches(50) << QByteArray("%.2f") << QByteArray("19.68");
    QTest::newRow("3600 counts in cm") << length(3600, 1.0) << QByteArray("%.0f") << QByteArray("90");
    QTest::newRow("3600 counts in inch") << length(3600, inch) << QByteArray("%.2f") << QByteArray("35.43");
    // The value is about 2.50000004, past the tie, so it gives 3, while the exact 2.5 further down
    // goes to the even 2.
    QTest::newRow("100 counts just above half") << length(100, 1.0) << QByteArray("%.0f") << QByteArray("3");
    // About -0.25 rounds to zero, but the minus sign stays, as printf does it.
    QTest::newRow("-10 counts in cm keeps sign") << length(-10, 1.0) << QByteArray("%.0f") << QByteArray("-0");
    QTest::newRow("-10 counts in inch") << length(-10, inch) << QByteArray("%.2f") << QByteArray("-0.10");
    QTest::newRow("half to even down") << 2.5 << QByteArray("%.0f") << QByteArray("2");
    QTest::newRow("half to even up") << 3.5 << QByteArray("%.0f") << QByteArray("4");
    // 0.125 and 0.375 are exact in binary, so these are real ties: 0.12 and 0.38 both end in an
    // even digit.
    QTest::newRow("half to even, decimals down") << 0.125 << QByteArray("%.2f") << QByteArray("0.12");
    QTest::newRow("half to even, decimals up") << 0.375 << QByteArray("%.2f") << QByteArray("0.38");
    QTest::newRow("negative quarter") << -0.25 << QByteArray("%.0f") << QByteArray("-0");
    QTest::newRow("negative half") << -0.5 << QByteArray("%.0f") << QByteArray("-0");
    QTest::newRow("zero with decimals") << 0.0 << QByteArray("%.2f") << QByteArray("0.00");
    QTest::newRow("large") << 1e20 << QByteArray("%.0f") << QByteArray("100000000000000000000");
    QTest::newRow("other precision") << 1.0 / 3 << QByteArray("%.10f") << QByteArray("0.3333333333");
}

void tst_number_text::readout()
{
    QFETCH(double, value);
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, text);

    QCOMPARE(QByteArray::fromStdString(format_readout(value, format.toStdString())), text);
}

void tst_number_text::readout_refuses_other_formats_data()
{
    QTest::addColumn<QByteArray>("format");

    // Accepted formats have the shape %.Nf, where N may have two digits, as in "%.10f" above.
    // Refused here are a missing or three-digit precision, signs, length modifiers, other
    // conversions and any text around the format. Conversions such as %s and %n matter most, since
    // printf would treat the number as a pointer.
    for (const char* format : {"", "%f", "%.f", "%.2d", "%.2e", "%.2g", "%s", "%n", "%.2lf", "%.123f", "%.-1f",
                               "%.+1f", "%.2f ", " %.2f", "%%.2f", "%.2%f", "%.2f%n"})
        QTest::newRow(format) << QByteArray(format);
}

void tst_number_text::readout_refuses_other_formats()
{
    QFETCH(QByteArray, format);

    // A refusal shows as an empty string, which no accepted format can produce for 12.5.
    QCOMPARE(QByteArray::fromStdString(format_readout(12.5, format.toStdString())), QByteArray());
}

// The second run of this test sets LC_ALL to a comma locale; the tables above must hold there too.
void tst_number_text::comma_locale_is_in_force()
{
    const QByteArray requested = qgetenv("LC_ALL");
    // In the ordinary run this skips rather than fails, because no comma is expected there.
    if (!requested.startsWith("de_DE"))
        QSKIP("runs only under LC_ALL=de_DE.UTF-8");
    // This only probes whether the locale exists; newlocale leaves the locale of the process
    // unchanged and returns null when it cannot build one.
    const locale_t installed = newlocale(LC_ALL_MASK, requested.constData(), locale_t(0));
    if (!installed)
        QSKIP("the de_DE.UTF-8 locale is not installed");
    freelocale(installed);
    // Reads the locale in force in the process, so it proves that the tables ran under a comma and
    // not just that LC_ALL was set.
    QCOMPARE(QByteArray(std::localeconv()->decimal_point), QByteArray(","));
}

// The application object is needed even without a GUI: on Unix, QCoreApplication adopts the locale
// from the environment, which is how LC_ALL reaches the C library before the slots run.
QTEST_GUILESS_MAIN(tst_number_text)
#include "tst_number_text.moc"
