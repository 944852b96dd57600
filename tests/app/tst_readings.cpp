// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the readings over time, through the window against the simulated
// brick: stale readouts marked and cleared, the tooltips that tell the last
// answer and the battery's millivolts, the recording's rows against what the
// brick was asked, a file that cannot be written, the context menu, and the
// chart drawn offscreen.
#include "window_fixture.h"

#include "chart_window.h"
#include "drive_run_support.h"
#include "fault_support.h"
#include "memo.h"
#include "strip_chart.h"
#include "view_colours.h"
#include "bitmap_button.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

class tst_readings : public QObject {
    Q_OBJECT

private slots:
    void a_reading_without_reply_marks_its_readout_data();
    void a_reading_without_reply_marks_its_readout();
    void a_held_run_on_a_slow_brick_marks_the_live_readouts();
    void tooltips_tell_the_last_answer_and_the_millivolts();
    void recording_has_a_row_for_every_reading_of_a_run();
    void recording_refuses_a_file_it_cannot_write_data();
    void recording_refuses_a_file_it_cannot_write();
    void recording_that_fills_its_file_stops_with_a_message();
    void context_menu_offers_chart_and_recording();
    void chart_draws_what_was_read();
};

namespace {

constexpr int front_port = 0;
constexpr int run_timeout_ms = 15000;
const QRegularExpression no_reply_since(QStringLiteral("^no reply since [0-9]{2}:[0-9]{2}:[0-9]{2}$"));

bool looks_old(memo* display)
{
    return display->palette().color(QPalette::Active, QPalette::Text) == QColor(Qt::gray)
           && no_reply_since.match(display->accessibleDescription()).hasMatch();
}

bool looks_fresh(memo* display)
{
    return display->palette().color(QPalette::Active, QPalette::Text) != QColor(Qt::gray)
           && display->accessibleDescription().isEmpty();
}

// The file's lines after the header, each without time_utc and t_s.
QStringList recorded_values(const QString& path, QStringList* times = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + path};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.value(0) != QLatin1String("time_utc,t_s,event,front_cm,back_cm,length_cm,power_pct,battery_mv"))
        return {QStringLiteral("header: ") + lines.value(0)};
    lines.removeFirst();
    if (lines.isEmpty() || !lines.last().isEmpty())
        return {QStringLiteral("the last line is not whole")};
    lines.removeLast();
    QStringList values;
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() != 8)
            return {QStringLiteral("not 8 fields: ") + line};
        if (times)
            *times << fields[0] + QLatin1Char(',') + fields[1];
        values << fields.mid(2).join(QLatin1Char(','));
    }
    return values;
}

// Pixels near the colour: smoothed edges blend it with the white around.
int pixels_of(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                         + std::abs(c.blue() - colour.blue())
                     < 60;
        }
    return count;
}

} // namespace

void tst_readings::a_reading_without_reply_marks_its_readout_data()
{
    QTest::addColumn<QString>("readout");
    QTest::newRow("front distance") << "front";
    QTest::newRow("length") << "length";
}

// The value stays as it was, marked old, until a reading answers again.
void tst_readings::a_reading_without_reply_marks_its_readout()
{
    QFETCH(QString, readout);
    window_fixture fixture(scripted({40}));
    TForm1& form = fixture.form();
    fixture.click_connect();
    fixture.brick().set_block_tacho_count(0, 400);
    const bool front = readout == QLatin1String("front");
    QPushButton* update = front ? form.get_distance_front : form.get_length;
    memo* display = front ? form.distance_front : form.show_length;
    window_fixture::click(update);
    const QString shown = display->text();
    QCOMPARE(shown, front ? QStringLiteral("40") : QStringLiteral("10"));
    QTRY_VERIFY(looks_fresh(display));

    fixture.brick().set_silent(true);
    window_fixture::click(update);
    QCOMPARE(display->text(), shown);
    QTRY_VERIFY2(looks_old(display), qPrintable(display->accessibleDescription()));
    QCOMPARE(display->toolTip(), display->accessibleDescription());
    QVERIFY(looks_fresh(front ? form.show_length : form.distance_front));

    clear_faults(fixture.brick());
    window_fixture::click(update);
    QTRY_VERIFY(looks_fresh(display));
}

// Replies that come, but each after 0.4 s: a pass takes longer than a
// second, so the readouts the run keeps live show old values between them.
void tst_readings::a_held_run_on_a_slow_brick_marks_the_live_readouts()
{
    window_fixture fixture(still_model({60}));
    TForm1& form = fixture.form();
    QVERIFY(connect_for_a_run(fixture, {.update_sonar = true}));
    QVERIFY(press_until_driving(fixture, form.fwd, false, run_timeout_ms));
    QTRY_VERIFY(form.distance_front->text() == QLatin1String("60"));
    QVERIFY(looks_fresh(form.distance_front));
    fixture.brick().set_reply_delay(400);

    QTRY_VERIFY_WITH_TIMEOUT(looks_old(form.distance_front), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(looks_old(form.show_length), 5000);
    // The back sensor is not read in a forward run: nothing to mark.
    QVERIFY(looks_fresh(form.distance_back));
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(runs_end(form, run_timeout_ms));
    clear_faults(fixture.brick());
    window_fixture::click(form.get_distance_front);
    window_fixture::click(form.get_length);
    QTRY_VERIFY(looks_fresh(form.distance_front));
    QTRY_VERIFY(looks_fresh(form.show_length));
}

void tst_readings::tooltips_tell_the_last_answer_and_the_millivolts()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    QTRY_COMPARE(form.output->toolTip(), QStringLiteral("The brick has not answered yet"));
    QCOMPARE(form.battery_level->toolTip(), QStringLiteral("Volt"));
    fixture.click_connect();
    QCOMPARE(form.battery_level->toolTip(), QStringLiteral("Volt (7800 mV)"));
    const QRegularExpression last_answer(QStringLiteral("^The brick last answered at [0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    QTRY_VERIFY(last_answer.match(form.output->toolTip()).hasMatch());
    QCOMPARE(form.GroupBox4->toolTip(), form.output->toolTip());
    fixture.click_connect();
    QCOMPARE(form.battery_level->toolTip(), QStringLiteral("Volt"));
}

// A sonar-limited run on scripted readings: one row for each reading the
// brick was asked for, in the order asked, with the length that rode along
// and the power driven; values in centimetres with a "." whatever the unit
// and the locale.
void tst_readings::recording_has_a_row_for_every_reading_of_a_run()
{
    if (qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("de_DE")))
        QCOMPARE(QLocale::system().decimalPoint(), QStringLiteral(","));
    window_fixture fixture(paced(still_model({50, 35, 21, 20, 10})));
    TForm1& form = fixture.form();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("run.csv"));
    QVERIFY(form.record_to(path));
    fixture.brick().set_block_tacho_count(0, 100);
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("20"), .update_sonar = true}));
    set_inch_mode(form);
    set_limit(form, QStringLiteral("8"));
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(sonar_run_over(form, run_timeout_ms));
    const QStringList story = drive_story(fixture.telegrams());
    window_fixture::click(form.reset_distance);
    form.stop_recording();

    QCOMPARE(story, (QStringList{"measure 00", "run 46", "measure 00", "length", "measure 00", "length", "measure 00",
                                 "length", "stop"}));
    QStringList times;
    const QStringList rows = recorded_values(path, &times);
    QCOMPARE(rows, (QStringList{
                       "connect,,,,,7800",
                       "run,50,,,0,",        // the first reading, before the motor starts
                       "start,,,,70,",
                       "run,35,,2.5,70,",    // 100 counts; the limit 8 inches
                       "run,21,,2.5,70,",
                       "run,20,,2.5,70,",    // 7.87 inches: at the limit
                       "stop,,,,0,",
                       "reset,,,0,,",
                   }));
    const QRegularExpression time_fields(
        QStringLiteral("^20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3}Z,[0-9]+(\\.[0-9]+)?$"));
    double previous = 0;
    for (const QString& time : times) {
        QVERIFY2(time_fields.match(time).hasMatch(), qPrintable(time));
        const double t_s = time.section(QLatin1Char(','), 1).toDouble();
        QVERIFY2(t_s >= previous, qPrintable(time));
        previous = t_s;
    }
}

void tst_readings::recording_refuses_a_file_it_cannot_write_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::newRow("a full disk") << "/dev/full" << "Cannot write to /dev/full: No space left on device";
    QTest::newRow("no folder") << "/no/such/folder/r.csv"
                               << "Cannot create /no/such/folder/r.csv: No such file or directory";
}

// A message box says why, and the window goes on as before.
void tst_readings::recording_refuses_a_file_it_cannot_write()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    window_fixture fixture(scripted({40}));
    TForm1& form = fixture.form();
    fixture.click_connect();
    const auto seen = answer_message_box();
    QVERIFY(!form.record_to(path));
    QVERIFY(seen->answered);
    QCOMPARE(seen->text, message);
    QCOMPARE(seen->caption, QStringLiteral("Record readings"));
    QCOMPARE(int(seen->icon), int(QMessageBox::Warning));
    QVERIFY(!form.recording());
    QVERIFY(form.record_action->isEnabled());
    window_fixture::click(form.get_distance_front);
    QCOMPARE(form.distance_front->text(), QStringLiteral("40"));
}

// The file takes the header and a row or two, then no more (a file size
// limit stands in for a full disk): the recording stops with a message box,
// keeps the rows written whole, and the window goes on reading.
void tst_readings::recording_that_fills_its_file_stops_with_a_message()
{
    window_fixture fixture(scripted({40}));
    TForm1& form = fixture.form();
    fixture.click_connect();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("full.csv"));
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    message_box_answerer answerer;
    QVERIFY(form.record_to(path));
    for (int i = 0; i < 6 && form.recording(); ++i) {
        window_fixture::click(form.get_distance_front);
        QTest::qWait(300);
    }
    QTRY_VERIFY(!form.recording());
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, old_handler);

    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen()[0].text,
             QStringLiteral("Cannot write to %1: File too large\nThe recording has stopped.").arg(path));
    const QStringList rows = recorded_values(path);
    QVERIFY2(!rows.isEmpty() && rows.size() < 6, qPrintable(rows.join(QLatin1Char('|'))));
    for (const QString& row : rows)
        QCOMPARE(row, QStringLiteral("update,40,,,,"));
    QVERIFY(form.record_action->isEnabled());
    fixture.brick().set_readings(front_port, {41});
    window_fixture::click(form.get_distance_front);
    QCOMPARE(form.distance_front->text(), QStringLiteral("41"));
}

// A right click on the window's background; the text boxes keep their own menu.
void tst_readings::context_menu_offers_chart_and_recording()
{
    window_fixture fixture;
    TForm1& form = fixture.form();
    form.show();
    const auto offered_at = [&form](QPoint at) {
        QStringList offered;
        QTimer::singleShot(200, [&offered] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* action : menu->actions())
                    offered << action->text() + QLatin1Char(' ') + action->shortcut().toString()
                                   + (action->isEnabled() ? QString() : QStringLiteral(" (off)"));
                menu->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, form.mapToGlobal(at));
        QApplication::sendEvent(&form, &event);
        QTest::qWait(300);
        return offered;
    };
    QCOMPARE(offered_at(QPoint(700, 60)),
             (QStringList{"Chart Ctrl+T", "Record readings… Ctrl+R", "Stop recording Ctrl+Shift+R (off)"}));
    QCOMPARE(offered_at(form.Label12->mapTo(&form, QPoint(2, 2))).size(), 3);
    // A right press on a drive button drives, as any button's does: no menu takes the mouse from it.
    QCOMPARE(offered_at(form.fwd->mapTo(&form, form.fwd->rect().center())), QStringList());

    form.chart_action->trigger();
    QVERIFY(form.chart());
    QVERIFY(form.chart()->isVisible());
}

// Grabbed offscreen: the readings of a run as dots and lines in the sensor's
// colour, the length and the power below, and the run's marks.
void tst_readings::chart_draws_what_was_read()
{
    window_fixture fixture(paced(scripted({90, 80, 70, 60, 50, 40, 30, 20})));
    TForm1& form = fixture.form();
    form.show_chart();
    chart_window* window = form.chart();
    QVERIFY(window);
    QVERIFY(connect_for_a_run(fixture, {.limit = QStringLiteral("25"), .update_sonar = true}));
    QTest::mousePress(form.fwd, Qt::LeftButton);
    QTest::mouseRelease(form.fwd, Qt::LeftButton);
    QVERIFY(sonar_run_over(form, run_timeout_ms));
    window->next_frame();

    strip_chart* chart = window->chart();
    QList<int> front;
    for (const auto& r : chart->readings(true))
        front << r.value;
    QCOMPARE(front, (QList<int>{90, 80, 70, 60, 50, 40, 30, 20}));
    QStringList marks;
    for (const auto& m : chart->marks())
        marks << m.text;
    QCOMPARE(marks, (QStringList{"start", "stop"}));
    QVERIFY(!chart->lengths().empty());
    QCOMPARE(chart->note(), QStringLiteral("battery 7800 mV"));
    QCOMPARE(chart->span(), std::chrono::seconds(60));

    window->resize(640, 360);
    const QImage image = window->grab().toImage();
    if (const QString keep = qEnvironmentVariable("VERIMO_CHART_PICTURE"); !keep.isEmpty())
        image.save(keep);
    QVERIFY(pixels_of(image, view_colours::front()) > 20);
    QVERIFY(pixels_of(image, view_colours::length()) > 20);
    QVERIFY(pixels_of(image, view_colours::power()) > 20);
}

QTEST_MAIN(tst_readings)
#include "tst_readings.moc"
