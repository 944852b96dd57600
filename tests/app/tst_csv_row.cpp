// SPDX-License-Identifier: GPL-3.0-or-later
// A recording's lines: the fields of each kind of report, the time in UTC to
// the millisecond, and numbers with a "." and no stray digits.
#include "csv_row.h"

#include <QtTest>

#include <chrono>

namespace {

using namespace std::chrono;

// 2027-01-03T14:03:12.345Z
const system_clock::time_point known_wall = sys_days{year{2027} / January / 3} + hours{14} + minutes{3} + seconds{12}
                                            + milliseconds{345};

} // namespace

// Checks the text functions behind a recording from the smallest part up: utc_text for the time,
// decimal_text for a number, and csv_row, which joins them into a line of eight fields. The inputs
// are fixed time points and values, so no clock is read and the expected text can be written out
// in full.
class tst_csv_row : public QObject {
    Q_OBJECT

private slots:
    void writes_utc_to_the_millisecond();
    void writes_decimals_without_stray_digits_data();
    void writes_decimals_without_stray_digits();
    void writes_one_line_per_report_data();
    void writes_one_line_per_report();
};

void tst_csv_row::writes_utc_to_the_millisecond()
{
    QCOMPARE(QByteArray::fromStdString(utc_text(known_wall)), QByteArray("2027-01-03T14:03:12.345Z"));
    // A leap day at midnight plus 7 ms: the zero hours stay and the milliseconds are padded to
    // 007.
    QCOMPARE(QByteArray::fromStdString(utc_text(sys_days{year{2028} / February / 29} + milliseconds{7})),
             QByteArray("2028-02-29T00:00:00.007Z"));
}

void tst_csv_row::writes_decimals_without_stray_digits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("whole") << 90.0 << 3 << QByteArray("90");
    // 3600 counts x the single-precision 0.025: 90.0000013...
    QTest::newRow("a length in single precision") << 3600 * double(0.025f) << 3 << QByteArray("90");
    QTest::newRow("a half") << 2.5 << 3 << QByteArray("2.5");
    QTest::newRow("three counts") << 3 * 0.025 << 3 << QByteArray("0.075");
    QTest::newRow("negative") << -0.25 << 3 << QByteArray("-0.25");
    // Rounding to three decimals leaves -0.000, which must lose its sign as well as its zeros.
    QTest::newRow("negative zero") << -0.0001 << 3 << QByteArray("0");
    // Zeros are trimmed after a "." and nowhere else, or 7800 would shrink to 78.
    QTest::newRow("no decimals") << 7800.0 << 0 << QByteArray("7800");
}

void tst_csv_row::writes_decimals_without_stray_digits()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(decimal_text(value, decimals)), text);
}

void tst_csv_row::writes_one_line_per_report_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("line");
    // After time, elapsed seconds and event come front, back, length, power and battery; a field
    // without a value stays empty but keeps its comma.
    QTest::newRow("connect") << 0 << QByteArray("2027-01-03T14:03:12.345Z,1.5,connect,,,,,7800\n");
    QTest::newRow("a run's pass") << 1 << QByteArray("2027-01-03T14:03:12.345Z,1.5,run,42,,-2.5,-70,\n");
    QTest::newRow("an Update without reply") << 2 << QByteArray("2027-01-03T14:03:12.345Z,1.5,update,,,,,\n");
}

void tst_csv_row::writes_one_line_per_report()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, line);
    const steady_clock::time_point began{};
    reading_report r{kind == 0 ? reading_event::connect : kind == 1 ? reading_event::run : reading_event::update};
    r.wall = known_wall;
    // 1500 ms after the start gives the 1.5 in the second field.
    r.at = began + milliseconds{1500};
    if (kind == 0)
        r.battery_mv = reading_value::of(7800);
    if (kind == 1) {
        r.front_cm = reading_value::of(42);
        // In single precision this is slightly below -2.5, and the line must still say -2.5.
        r.length_cm = reading_value::of(-100 * double(0.025f));
        r.power_pct = -70;
    }
    if (kind == 2)
        r.back_cm = reading_value::no_reply();
    QCOMPARE(QByteArray::fromStdString(csv_row(r, began)), line);
}

// Runs without an application object, as the tests call plain functions and need no event loop.
QTEST_APPLESS_MAIN(tst_csv_row)
#include "tst_csv_row.moc"
