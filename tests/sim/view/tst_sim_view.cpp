// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick's window, offscreen: it follows the world, each live
// control changes the brick a client talks to over the pty, the log decodes
// every telegram, and the server never waits for the window.
#include "live_controls.h"
#include "pty_talk.h"
#include "sim_server.h"
#include "sim_view.h"
#include "strip_chart.h"
#include "telegram_log.h"
#include "temp_dir.h"
#include "track_view.h"
#include "window_place.h"
#include "wire_time.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>

using namespace sim_test;
using std::chrono::milliseconds;
using clock_type = std::chrono::steady_clock;

namespace {

// A brick served as COM7 in a config home of its own, its window shown, and
// a client on the line.
class watched_world {
public:
    // The order matters: the config home is set before the server publishes COM7, the window is
    // built on the running server, and the client opens the link last. The environment variable
    // holds for the whole process, so each new world overwrites it.
    explicit watched_world(sim_options options = {})
    {
        ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
        server = std::make_unique<sim_server>(options);
        link = server->publish_as("COM7").link_path;
        view = std::make_unique<sim_view>(*server);
        view->resize(1280, 480);
        view->show();
        client = std::make_unique<pty_client>(link);
    }

    // Lets the window take frames until the server has carried out every change so far.
    bool settle()
    {
        // An empty change is queued behind the earlier ones and its number kept. Once the window's
        // copy of the world has reached that number, the earlier changes are in it too. The
        // comparison is >= because the window may skip past the exact number. qWaitFor runs the
        // event loop meanwhile, for at most 3 seconds.
        const std::uint64_t turn = server->change([](sim_brick&) {});
        return QTest::qWaitFor([&] { return view->world().changes_done >= turn; }, 3000);
    }
    // Lets the window take frames for a while.
    void frames(int ms) { QTest::qWait(ms); }

    // Finds a control by its object name. A missing one ends the run with its name, where a null
    // pointer would crash later in the test.
    template <class W>
    W* control(const char* name) const
    {
        W* w = view->findChild<W*>(name);
        if (!w)
            qFatal("no control %s", name);
        return w;
    }

    // The log's meanings, in order.
    QStringList meanings() const
    {
        QStringList out;
        for (int row = 0; row < view->log()->rowCount(); ++row)
            out << view->log()->index(row, telegram_log::meaning_column).data().toString();
        return out;
    }

    // Members are destroyed from the last to the first: the client, then the window, then the
    // server the window refers to, and the directory at the end. Keep server above view and home
    // above both.
    temp_dir home;
    std::unique_ptr<sim_server> server;
    std::string link;
    std::unique_ptr<sim_view> view;
    std::unique_ptr<pty_client> client;
};

// The reply at the battery's starting value: 7800 is 0x1E78, sent as 78 1E.
const bytes battery_reply = hex("05 00 02 0B 00 78 1E");

// The body of the model is painted in this colour.
const QColor body_colour(120, 130, 150);

// Compares the exact colour. An x outside the image counts as no body, so callers may probe beyond
// the track's ends; y has to be a row of the image.
bool body_at(const QImage& image, int x, int y)
{
    return x >= 0 && x < image.width() && QColor(image.pixel(x, y)) == body_colour;
}

// Returns 0 when the path opens and the errno when it doesn't. O_NOCTTY keeps the terminal from
// becoming the test's controlling one.
int opens_with_error(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace

// Qt Test calls each private slot as a test of its own. Each builds its own watched_world, so no
// brick or window state passes from one to another.
class tst_sim_view : public QObject {
    Q_OBJECT

private slots:
    void view_follows_the_world();
    void chart_holds_the_readings_and_power_sent();
    void walls_dragged_move_the_served_walls();
    void typed_values_change_the_served_brick();
    void fault_switches_change_the_served_brick();
    void link_controls_change_the_served_link();
    void hang_up_and_come_back_from_the_window();
    void log_decodes_every_telegram();
    void log_keeps_the_last_200_telegrams();
    void log_reads_in_time_order();
    void a_crash_into_a_wall_shows_and_counts();
    void server_never_waits_for_the_window();
    void repaints_at_most_60_times_a_second();
    void stands_below_the_remote_window();
};

// Drives for a while, stops, and compares the model's place in the window with the distance the
// brick says it travelled, first in the widget's numbers and then in the painted pixels.
void tst_sim_view::view_follows_the_world()
{
    watched_world w;
    QVERIFY(w.client->is_open());
    w.client->send(output_state_telegram(0, 100));
    QTest::qWait(1500);
    // Stopped before measuring, since a moving model would be further on in the server than in the
    // last frame.
    w.client->send(output_state_telegram(0, 0));
    QVERIFY(w.settle());
    w.frames(60);

    track_view* track = w.view->track();
    const double travel = w.server->brick().travel_cm();
    // At 25 cm/s for full power, 1.5 seconds give about 37 cm. Asking for 20 leaves room for a
    // slow start but rules out a model that stood still.
    QVERIFY2(travel > 20, qPrintable(QString::number(travel)));
    // The body's middle stands half a body ahead of the back sensor, which is
    // the back wall's true distance ahead of the back wall.
    const double scale = track->pixels_per_cm();
    // The walls start 80 cm behind and 120 cm ahead. After 30 cm of travel the middle is 110 cm
    // plus half a body from the back wall, and 90 cm plus half a body from the front wall. Less
    // than one pixel of difference is allowed.
    const double expected = track->x_of_wall(track_view::wall::back) + (80 + travel + track_view::body_cm / 2) * scale;
    QVERIFY2(std::abs(track->x_of_model() - expected) < 1.0,
             qPrintable(QString("%1 vs %2").arg(track->x_of_model()).arg(expected)));
    QVERIFY(std::abs(track->x_of_wall(track_view::wall::front) - track->x_of_model()
                     - (120 - travel + track_view::body_cm / 2) * scale) < 1.0);

    // And that is where it is painted: the body spans its length there, and not beyond.
    const QImage image = track->grab().toImage();
    // Looks down the column through the model's middle for the first row in the body's colour,
    // then probes along that row.
    const int middle = static_cast<int>(track->x_of_model());
    int body_y = -1;
    for (int y = 0; y < image.height() && body_y < 0; ++y)
        if (body_at(image, middle, y))
            body_y = y;
    QVERIFY2(body_y >= 0, "no body painted in the middle of the model");
    const double half = track_view::body_cm / 2 * scale;
    // Fractions of half the body's length: up to 0.8 must be body, 1.6 must not be. Staying away
    // from 1.0 keeps rounding at the edges out of the result.
    for (double at : {-0.8, -0.4, 0.4, 0.8})
        QVERIFY2(body_at(image, static_cast<int>(middle + at * half), body_y), qPrintable(QString::number(at)));
    for (double at : {-1.6, 1.6})
        QVERIFY2(!body_at(image, static_cast<int>(middle + at * half), body_y), qPrintable(QString::number(at)));
}

// Mixes readings and power settings on one client, then checks that the chart sorts them into the
// right series and keeps their order in time.
void tst_sim_view::chart_holds_the_readings_and_power_sent()
{
    // The front sensor gives 50 on the first reading and 35 on the second, so the two can be told
    // apart in the chart.
    watched_world w(sim_options{.front_readings = {50, 35}, .back_readings = {17}});
    w.client->send(input_mode_telegram(0));
    w.client->send(input_mode_telegram(1));
    const auto start = clock_type::now();
    QCOMPARE(read_distance(*w.client, 0), 50);
    w.client->send(output_state_telegram(0, 70));
    QCOMPARE(read_distance(*w.client, 1), 17);
    QCOMPARE(read_distance(*w.client, 0), 35);
    w.client->send(output_state_telegram(0, -40));
    w.client->send(output_state_telegram(1, 90)); // another motor: not the model's power
    w.client->send(output_state_telegram(0, 0));
    QVERIFY(w.settle());

    strip_chart* chart = w.view->chart();
    QList<int> front, back, power;
    for (const auto& r : chart->readings(true))
        front << r.value;
    for (const auto& r : chart->readings(false))
        back << r.value;
    for (const auto& p : chart->power())
        power << p.value;
    QCOMPARE(front, (QList<int>{50, 35}));
    QCOMPARE(back, (QList<int>{17}));
    // The 90 sent to output B is absent, while the closing 0 for output A is a value of its own
    // and has to be there.
    QCOMPARE(power, (QList<int>{70, -40, 0}));
    QVERIFY(chart->readings(true).front().at >= start);
    // On one time axis, in the order they were sent.
    QVERIFY(chart->readings(true).front().at < chart->power().front().at);
    // The power of 70 was sent between the two front readings, so its time must lie between
    // theirs.
    QVERIFY(chart->power().front().at < chart->readings(true).back().at);
    QVERIFY(!chart->samples().empty());
}

// Drags the walls with the mouse and asks the sensors over the pty, so the whole way from the
// widget to the served brick is covered.
void tst_sim_view::walls_dragged_move_the_served_walls()
{
    watched_world w;
    w.client->send(input_mode_telegram(0));
    w.client->send(input_mode_telegram(1));
    QVERIFY(w.settle());
    track_view* track = w.view->track();
    const struct {
        track_view::wall wall;
        double cm;
        int input_port;
    } drags[] = {{track_view::wall::front, 40, 0}, {track_view::wall::back, 25, 1}, {track_view::wall::front, 31, 0}};
    // The front wall is dragged twice. The starting point is asked from the view each time, as the
    // second drag must take hold of the wall at 40 cm, where the first one left it.
    for (const auto& d : drags) {
        // The mouse works in whole pixels, so both points are rounded to the nearest one and not
        // cut off, which keeps the dropped wall close to the wanted distance.
        const QPoint from(static_cast<int>(std::round(track->x_of_wall(d.wall))), track->height() / 2);
        const QPoint to(static_cast<int>(std::round(track->x_for_distance(d.wall, d.cm))), track->height() / 2);
        QTest::mousePress(track, Qt::LeftButton, {}, from);
        QTest::mouseMove(track, (from + to) / 2);
        QTest::mouseMove(track, to);
        QTest::mouseRelease(track, Qt::LeftButton, {}, to);
        // Without this the reading could be taken before the server has moved the wall.
        QVERIFY(w.settle());
        QCOMPARE(read_distance(*w.client, d.input_port), static_cast<int>(d.cm));
    }
}

// Types into the boxes as a user would and checks the result from the client's side wherever a
// telegram can show it.
void tst_sim_view::typed_values_change_the_served_brick()
{
    watched_world w;
    w.client->send(input_mode_telegram(0));
    w.client->send(input_mode_telegram(1));
    // The old text is selected so that typing replaces it, and Return commits the new value.
    // Settling inside the helper means that the client may ask as soon as it returns.
    const auto type_into = [&](QAbstractSpinBox* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        box->clearFocus();
        QVERIFY(w.settle());
    };
    type_into(w.control<QDoubleSpinBox>("front_wall"), "60");
    QCOMPARE(read_distance(*w.client, 0), 60);
    type_into(w.control<QDoubleSpinBox>("back_wall"), "33.5");
    // The sensor reports whole centimetres and drops the fraction, so a wall at 33.5 cm reads as
    // 33.
    QCOMPARE(read_distance(*w.client, 1), 33);
    type_into(w.control<QSpinBox>("battery"), "-500");
    QCOMPARE(exchange(*w.client, battery_telegram(), 7), hex("05 00 02 0B 00 0C FE"));

    auto* rate = w.control<QComboBox>("line_rate");
    // The entry is found by the rate stored with it, so the test does not depend on how the list
    // words it.
    rate->setCurrentIndex(rate->findData(1200));
    QVERIFY(w.settle());
    QCOMPARE(w.server->brick().line_rate(), 1200);
    const auto sent = clock_type::now();
    QCOMPARE(exchange(*w.client, battery_telegram(), 7, milliseconds(3000)).size(), std::size_t{7});
    // Both directions take time on the line: 4 bytes of telegram and 7 of reply. Only a lower
    // bound is checked, so a slow machine does not fail the test.
    QVERIFY(clock_type::now() - sent >= wire_time::of(4 + 7, 1200));
    rate->setCurrentIndex(rate->findData(0));
    QVERIFY(w.settle());
    QCOMPARE(w.server->brick().line_rate(), 0);
}

// Turns each fault on and off again by clicking and compares the bytes the client gets, so a
// switch that sticks is noticed as well.
void tst_sim_view::fault_switches_change_the_served_brick()
{
    watched_world w;
    w.client->send(input_mode_telegram(0));
    // Measures and asks for one byte in advance. With that byte waiting, the clean status reply
    // ends in 00 01, while the busy one ends in 20 00.
    w.client->send(ls_write_telegram(0, {0x02, 0x41, 0x01}, 0));
    w.client->send(ls_write_telegram(0, {0x02, 0x42}, 1));
    const struct {
        const char* box;
        bytes probe;
        bytes faulty;
        bytes clean;
    } switches[] = {
        {"mute_replies", battery_telegram(), {}, battery_reply},
        {"busy_sensor", ls_status_telegram(0), hex("04 00 02 0E 20 00"), hex("04 00 02 0E 00 01")},
        {"cut_replies", battery_telegram(), hex("05 00 02"), battery_reply},
    };
    for (const auto& s : switches) {
        auto* box = w.control<QCheckBox>(s.box);
        for (bool on : {true, false}) {
            // Clicks near the left edge, where the box itself is drawn; the middle of a wide
            // widget may lie beyond its label and do nothing.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            QCOMPARE(box->isChecked(), on);
            QVERIFY(w.settle());
            // Asks for 16 bytes, more than any reply here has, so that surplus bytes would show.
            // The 300 ms limit ends the wait when fewer come, or none at all while replies are
            // muted.
            QCOMPARE(exchange(*w.client, s.probe, 16, milliseconds(300)), on ? s.faulty : s.clean);
        }
    }
    auto* noise = w.control<QCheckBox>("noise");
    QTest::mouseClick(noise, Qt::LeftButton, {}, QPoint(6, noise->height() / 2));
    QVERIFY(w.settle());
    const bytes noisy = exchange(*w.client, battery_telegram(), 16, milliseconds(300));
    // The switch alone adds 3 bytes, the spin box's starting value. They follow the reply, whose
    // own 7 bytes stay as they were.
    QCOMPARE(noisy.size(), battery_reply.size() + 3);
    QCOMPARE(bytes(noisy.begin(), noisy.begin() + 7), battery_reply);
    // Changed while the noise is on: the new number has to take effect without switching off and
    // on, giving 7 + 5 = 12 bytes.
    w.control<QSpinBox>("noise_bytes")->setValue(5);
    QVERIFY(w.settle());
    QCOMPARE(exchange(*w.client, battery_telegram(), 16, milliseconds(300)).size(), battery_reply.size() + 5);
    QTest::mouseClick(noise, Qt::LeftButton, {}, QPoint(6, noise->height() / 2));
    QVERIFY(w.settle());
    QCOMPARE(exchange(*w.client, battery_telegram(), 16, milliseconds(300)), battery_reply);
}

// Covers both directions: presets and single knobs change the served link, and a link changed on
// the server shows up in the controls.
void tst_sim_view::link_controls_change_the_served_link()
{
    watched_world w;
    auto* preset = w.control<QComboBox>("link_preset");
    // Qt emits activated only when a user picks an entry, not when code sets the index, so the
    // signal is emitted by hand.
    const auto choose = [&](const char* name) {
        preset->setCurrentIndex(preset->findText(name));
        emit preset->activated(preset->currentIndex());
        QVERIFY(w.settle());
    };
    choose("bluetooth");
    QCOMPARE(w.server->brick().line_rate(), 19200);
    QCOMPARE(w.server->brick().link().turnaround_ms, 30);
    QCOMPARE(w.server->brick().link().wake_ms, 800);
    choose("usb");
    // The whole link is compared: only the latency timer is set, so the turnaround and wake time
    // of the bluetooth preset must be back at their defaults.
    QVERIFY(w.server->brick().link() == sim_link{.latency_timer_ms = 16});

    // A knob turned by hand changes that knob alone, and the link is then the user's own.
    w.control<QSpinBox>("turnaround")->setValue(250);
    QVERIFY(w.settle());
    // The latency timer of 16 from the preset stays while the turnaround becomes 250.
    QVERIFY((w.server->brick().link() == sim_link{.turnaround_ms = 250, .latency_timer_ms = 16}));
    w.frames(300);
    QCOMPARE(preset->currentText(), QString("own"));
    const auto sent = clock_type::now();
    QCOMPARE(exchange(*w.client, battery_telegram(), 7, milliseconds(3000)), battery_reply);
    // The reply can't come before the turnaround is over, so the knob is shown to act on the line
    // and not just on the stored setting.
    QVERIFY(clock_type::now() - sent >= milliseconds(250));

    // Each control is paired with the field it must change, through a pointer to member, so one
    // loop checks them all.
    const struct {
        const char* box;
        int value;
        int sim_link::*field;
    } knobs[] = {{"jitter", 7, &sim_link::jitter_ms}, {"wake", 900, &sim_link::wake_ms},
                 {"latency_timer", 1, &sim_link::latency_timer_ms}};
    for (const auto& k : knobs) {
        w.control<QSpinBox>(k.box)->setValue(k.value);
        QVERIFY(w.settle());
        QCOMPARE(w.server->brick().link().*k.field, k.value);
    }
    // This box counts in seconds while the link stores milliseconds: 1.5 becomes 1500, and the
    // 1000 set below shows as 1.0.
    w.control<QDoubleSpinBox>("sleep_after")->setValue(1.5);
    QVERIFY(w.settle());
    QCOMPARE(w.server->brick().link().sleep_after_ms, 1500);

    // What the brick was told elsewhere shows in the controls.
    w.server->change([](sim_brick& b) {
        // These are the values of the bluetooth preset, so the list must leave "own" and show that
        // name again, although nobody picked it.
        b.set_link({.turnaround_ms = 30, .jitter_ms = 5, .sleep_after_ms = 1000, .wake_ms = 800});
    });
    QVERIFY(w.settle());
    QTRY_COMPARE_WITH_TIMEOUT(preset->currentText(), QString("bluetooth"), 2000);
    QCOMPARE(w.control<QSpinBox>("wake")->value(), 800);
    QCOMPARE(w.control<QDoubleSpinBox>("sleep_after")->value(), 1.0);
}

// Takes the line down from the window and brings it back, first with the check box in two steps
// and then with the button in one.
void tst_sim_view::hang_up_and_come_back_from_the_window()
{
    watched_world w;
    auto* hung_up = w.control<QCheckBox>("hung_up");
    QTest::mouseClick(hung_up, Qt::LeftButton, {}, QPoint(6, hung_up->height() / 2));
    // No byte is expected. Waiting for one is how the client notices that the other end has gone.
    w.client->receive(1, milliseconds(2000));
    QVERIFY(w.client->line_failed());
    // ENOENT means that the published name itself is gone, not merely that the device behind it
    // fails to answer.
    QCOMPARE(opens_with_error(w.link), ENOENT);
    QVERIFY(w.settle());
    QVERIFY(hung_up->isChecked());

    QTest::mouseClick(hung_up, Qt::LeftButton, {}, QPoint(6, hung_up->height() / 2));
    // The first client stays on its failed line, so a new one opens the same path. The third one
    // below is needed for the same reason.
    pty_client again(w.link);
    QVERIFY(again.is_open());
    QCOMPARE(exchange(again, battery_telegram(), 7), battery_reply);

    QTest::mouseClick(w.control<QPushButton>("hang_up_and_come_back"), Qt::LeftButton);
    again.receive(1, milliseconds(2000));
    QVERIFY(again.line_failed());
    pty_client third(w.link);
    QCOMPARE(exchange(third, battery_telegram(), 7), battery_reply);
    QVERIFY(w.settle());
    // The button goes down and up in one go, so the check box must not be left showing a line that
    // is hung up.
    QVERIFY(!hung_up->isChecked());
}

// Sends one telegram after another and expects the log to show each in words, followed by its
// reply if there is one.
void tst_sim_view::log_decodes_every_telegram()
{
    watched_world w(sim_options{.front_readings = {42}});
    // A reply_size of 0 marks a telegram that wants no reply and so gives one row; the others give
    // two. The order counts, as the read of 42 needs the measurement and the request before it.
    const struct {
        const char* telegram;
        std::size_t reply_size;
        QStringList rows;
    } telegrams[] = {
        {"02 00 00 0B", 7, {"ask battery voltage", "battery 7800 mV"}},
        {"06 00 80 03 E8 03 2C 01", 0, {"play tone 1000 Hz for 300 ms"}},
        {"0D 00 80 04 00 46 07 01 64 20 00 00 00 00 00", 0, {"set output A power 70"}},
        {"04 00 80 0A 01 01", 0, {"reset output B position, relative"}},
        {"03 00 00 06 01", 27, {"ask output B state", "output B: power 0, idle, block count 0"}},
        {"05 00 80 05 00 0B 00", 0, {"sensor 1: type 0x0B (powered low-speed), mode 0x00 (raw)"}},
        {"08 00 80 0F 00 03 00 02 41 01", 0, {"sensor 1: measure once"}},
        {"07 00 80 0F 00 02 01 02 42", 0, {"sensor 1: ask for register 0x42, 1 byte back"}},
        {"03 00 00 0E 00", 6, {"ask sensor 1 status", "sensor 1 ready, 1 byte waiting"}},
        {"03 00 00 10 00", 22, {"read sensor 1", "read sensor 1 → 42"}},
        {"08 00 80 0F 00 03 00 02 41 00", 0, {"sensor 1: switch off"}},
        {"0D 00 80 04 00 00 07 01 64 20 00 00 00 00 00", 0, {"set output A power 0"}},
    };
    QStringList expected;
    for (const auto& t : telegrams) {
        w.client->send(hex(t.telegram));
        // Waiting for the whole reply before sending on keeps each reply's row directly behind its
        // telegram's.
        if (t.reply_size)
            QCOMPARE(w.client->receive(t.reply_size).size(), t.reply_size);
        expected << t.rows;
    }
    // The log follows a few times a second.
    QTRY_COMPARE_WITH_TIMEOUT(w.meanings(), expected, 3000);
    // Each row also has its time, its direction and its bytes.
    telegram_log* log = w.view->log();
    QCOMPARE(log->index(0, telegram_log::direction_column).data().toString(), QString("→ brick"));
    QCOMPARE(log->index(1, telegram_log::direction_column).data().toString(), QString("← brick"));
    QCOMPARE(log->index(0, telegram_log::bytes_column).data().toString(), QString("02 00 00 0B"));
    QCOMPARE(log->index(1, telegram_log::bytes_column).data().toString(), QString("05 00 02 0B 00 78 1E"));
    const double t0 = log->index(0, telegram_log::time_column).data().toString().toDouble();
    const double t_last = log->index(log->rowCount() - 1, telegram_log::time_column).data().toString().toDouble();
    QVERIFY(t0 >= 0 && t_last >= t0);
}

// Sends more than the log holds and checks which telegrams remain.
void tst_sim_view::log_keeps_the_last_200_telegrams()
{
    watched_world w;
    for (int i = 0; i < 230; ++i) {
        // Even turns set a power and odd ones ask for the battery. The power follows the counter,
        // so the first row left tells which telegram it was.
        w.client->send(i % 2 ? battery_telegram() : output_state_telegram(0, i % 100));
        if (i % 2)
            w.client->receive(7);
        if (i % 50 == 0)
            w.frames(20); // the window takes some along the way, as it does when serving
    }
    // 200 telegrams, half of them with a reply.
    QTRY_COMPARE_WITH_TIMEOUT(w.meanings().count(), 200 + 100, 3000);
    const QStringList rows = w.meanings();
    // Of the telegrams numbered 0 to 229 the last 200 begin with 30, an even one that set power
    // 30. The last, 229, is a battery query, so its reply closes the log.
    QCOMPARE(rows.first(), QString("set output A power 30"));
    QCOMPARE(rows.last(), QString("battery 7800 mV"));
}

// A long turnaround puts a later telegram between a query and its reply. The log must sort by when
// things happened on the line and not group the reply with its query.
void tst_sim_view::log_reads_in_time_order()
{
    watched_world w;
    w.server->change([](sim_brick& b) { b.set_link({.turnaround_ms = 1500}); });
    QVERIFY(w.settle());
    // The stop goes right behind the query and arrives long before the query's reply leaves.
    w.client->send(get_output_state_telegram(0));
    // Sent without waiting for the reply, so both telegrams are with the brick while the first
    // reply is still held back.
    w.client->send(output_state_telegram(0, 0));
    // Until the reply has left the brick, the log has not seen it go.
    QTRY_COMPARE_WITH_TIMEOUT(w.meanings(), (QStringList{"ask output A state", "set output A power 0"}), 1000);
    QCOMPARE(w.client->receive(27, milliseconds(4000)).size(), std::size_t{27});
    QTRY_COMPARE_WITH_TIMEOUT(w.meanings().size(), 3, 2000);
    // The reply says idle although the stop, with its running state, was logged before it: it was
    // formed when the query came in, and only its sending was late.
    QCOMPARE(w.meanings().last(), QString("output A: power 0, idle, block count 0"));
    telegram_log* log = w.view->log();
    const auto time_of = [log](int row) { return log->index(row, telegram_log::time_column).data().toDouble(); };
    QVERIFY(time_of(0) <= time_of(1));
    // At least the turnaround of 1500 ms lies between the two, so the reply is stamped when it
    // leaves and not when the query arrived.
    QVERIFY2(time_of(2) - time_of(0) >= 1.5, qPrintable(QString("the reply stamped %1 s after its telegram")
                                                              .arg(time_of(2) - time_of(0))));

    // Exchanges that follow one another stay in order behind it.
    QCOMPARE(exchange(*w.client, battery_telegram(), 7, milliseconds(3000)), battery_reply);
    QTRY_COMPARE_WITH_TIMEOUT(w.meanings().size(), 5, 2000);
    for (int row = 1; row < log->rowCount(); ++row)
        QVERIFY2(time_of(row - 1) <= time_of(row), qPrintable(QString::number(row)));
}

// Drives into the front wall twice, and checks the state, the collision count and the wall's
// colour at each stage.
void tst_sim_view::a_crash_into_a_wall_shows_and_counts()
{
    watched_world w(sim_options{.front_wall_cm = 5});
    track_view* track = w.view->track();
    // Takes the colour two pixels beyond the wall's line, inside the wall as painted. It is
    // compared only with itself from before the crash, so the test doesn't depend on the colours
    // chosen.
    const auto front_wall_pixel = [&] {
        const QImage image = track->grab().toImage();
        return QColor(image.pixel(static_cast<int>(track->x_of_wall(track_view::wall::front)) + 2,
                                  image.height() / 2));
    };
    const QColor wall_before = front_wall_pixel();
    // 5 cm at 25 cm/s: at the wall in a fifth of a second.
    w.client->send(output_state_telegram(0, 100));
    QTRY_VERIFY_WITH_TIMEOUT(w.view->world().stalled, 3000);
    QCOMPARE(w.view->world().wall_touched, 1);
    QCOMPARE(w.view->world().collisions, 1);
    QCOMPARE(w.view->world().front_distance_cm, 0);
    const int count = w.server->brick().block_tacho_count();
    // 5 cm of travel give 200 counts, 40 to the centimetre, and the count stands still once the
    // model is stalled at the wall.
    QCOMPARE(count, 200);
    w.frames(100);
    QVERIFY(front_wall_pixel() != wall_before);
    QVERIFY(std::abs(track->x_of_wall(track_view::wall::front) - track->x_of_model()
                     - track_view::body_cm / 2 * track->pixels_per_cm())
            < 1.0);

    // Backed off and driven in again: the second crash.
    w.client->send(output_state_telegram(0, -100));
    // The model has to come away from the wall first, since a further collision is counted only on
    // a new contact.
    QTRY_VERIFY_WITH_TIMEOUT(w.view->world().wall_touched == 0, 3000);
    w.client->send(output_state_telegram(0, 100));
    QTRY_COMPARE_WITH_TIMEOUT(w.view->world().collisions, 2, 3000);
    w.client->send(output_state_telegram(0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(!w.view->world().stalled, 3000);
    w.frames(100);
    // The colour returns once the motor no longer pushes, though the model was not driven back
    // from the wall.
    QCOMPARE(front_wall_pixel(), wall_before);
}

void tst_sim_view::server_never_waits_for_the_window()
{
    watched_world w;
    // The window takes no frame while this thread talks: every exchange is
    // answered all the same, and what the window cannot keep is dropped.
    const std::size_t count = sim_watch::exchanges_kept + 100;
    // This loop runs on the window's own thread and does not return to the event loop, so the
    // exchanges pile up in the watch.
    for (std::size_t i = 0; i < count; ++i)
        QCOMPARE(exchange(*w.client, battery_telegram(), 7), battery_reply);
    // Room for exchanges_kept was filled and the 100 beyond it dropped, yet each of them had its
    // full reply.
    QCOMPARE(w.server->watch()->exchanges_dropped(), std::uint64_t{100});
    // Once the event loop runs again, the log takes what was kept and trims it to its own limit,
    // two rows for each telegram with its reply.
    QTRY_COMPARE_WITH_TIMEOUT(w.view->log()->rowCount(), 2 * telegram_log::telegrams_kept, 3000);
}

void tst_sim_view::repaints_at_most_60_times_a_second()
{
    watched_world w;
    int paints = 0;
    // Counts the paint events sent to the watched widget. Returning false lets each event go on to
    // the widget, which paints as usual.
    struct counter : QObject {
        int* n;
        explicit counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            *n += e->type() == QEvent::Paint;
            return false;
        }
    } count(&paints);
    w.view->track()->installEventFilter(&count);
    // The model drives through the whole second, so there is something new to paint in each frame.
    w.client->send(output_state_telegram(0, 70));
    const auto start = clock_type::now();
    QTest::qWait(1000);
    // The time is measured, as qWait may take longer than asked. The 2 paints added to the limit
    // allow for those at the two ends of the interval.
    const double seconds = std::chrono::duration<double>(clock_type::now() - start).count();
    w.client->send(output_state_telegram(0, 0));
    QVERIFY2(paints > 0, "the driving model was painted");
    QVERIFY2(paints <= 60 * seconds + 2, qPrintable(QString("%1 paints in %2 s").arg(paints).arg(seconds)));
}

// Places the window under a rectangle standing in the upper left of the screen and expects it to
// fill the full width down to the bottom edge.
void tst_sim_view::stands_below_the_remote_window()
{
    watched_world w;
    const QRect screen = w.view->screen()->availableGeometry();
    const QRect remote(screen.left() + 20, screen.top() + 10, screen.width() / 2, screen.height() / 2);
    window_place::below(*w.view, remote);
    const QRect placed = w.view->frameGeometry();
    // QRect::bottom() is the last row inside the rectangle: with top 10 and height 400 it is 409,
    // so the first free row is 410. The frame is compared, as the title bar must not overlap
    // either.
    QVERIFY2(placed.top() >= remote.bottom() + 1, qPrintable(QString::number(placed.top())));
    QCOMPARE(placed.left(), screen.left());
    QCOMPARE(placed.width(), screen.width());
    QCOMPARE(placed.bottom(), screen.bottom());
    QVERIFY(!placed.intersects(remote));
}

// The class with Q_OBJECT is declared in this .cpp, so the code moc generates for it has to be
// included here at the end.
QTEST_MAIN(tst_sim_view)
#include "tst_sim_view.moc"
