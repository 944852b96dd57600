// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the program's end: the real program started on a display of the
// test's own, driven by X input against a simulated brick served here, then
// ended by Exit or the window's close while a run waits on a sleeping link or
// a slow brick, or by a signal, Ctrl+Z, its display cut off or a crash while
// a run drives. Once the process has gone (or stopped), what it wrote is all
// the brick gets: the motor must stand.
#include "display_frozen.h"
#include "drive_run_support.h"
#include "over_link_preset.h"

#include "bitmap_button.h"
#include "memo.h"
#include "sim_server.h"
#include "spawned_program.h"
#include "x_input.h"
#include "x_windows.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class tst_program_end : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void end_during_a_waiting_pass_leaves_the_motor_standing_data();
    void end_during_a_waiting_pass_leaves_the_motor_standing();
    void every_other_end_leaves_the_motor_standing_data();
    void every_other_end_leaves_the_motor_standing();
    void owed_stop_outlives_the_program();

private:
    struct session;
    void start_connected(session& s, const QString& state_home, const char* limit);
    void launch(session& s, const QString& state_home);
    void click_on(session& s, const QWidget* control);
    void drive(session& s, bool sonar_run);
    void check_motor_stands(session& s, const QString& when);
};

namespace {

// How the operator ends the program, and what the run does at that moment.
enum class ending {
    exit_after_tap,     // Forward tapped, then Exit clicked at once
    close_while_held,   // Forward held while the window's close button is pressed
    exit_mid_sonar_run, // a run to a sonar limit, Exit clicked while it drives
};

// An environment variable set while it lives, then as it was.
class scoped_env {
public:
    scoped_env(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)) { qputenv(name, value); }
    ~scoped_env() { qputenv(name_, old_); }
    scoped_env(const scoped_env&) = delete;
    scoped_env& operator=(const scoped_env&) = delete;

private:
    const char* name_;
    QByteArray old_;
};

// The X server cuts the program's connection off, as for a display that went away.
constexpr int display_lost = -1;
// SIGTERM while the display answers nothing, so the end hangs on it, then
// SIGTERM again, as an impatient operator or a service manager sends it.
constexpr int sigterm_twice = -2;

// Where a control of the window is, from the window's own form.
QPoint centre_in(const QPoint& origin, const QWidget* form, const QWidget* control)
{
    return origin + control->mapTo(form, control->rect().center());
}

// Waits until the brick has received telegrams and then none for quiet_ms:
// what was written has come down the line.
bool quiet_after_telegrams(sim_brick& brick, int quiet_ms)
{
    const QDeadlineTimer deadline(20000);
    std::size_t seen = 0;
    QElapsedTimer quiet;
    quiet.start();
    while (!deadline.hasExpired()) {
        QTest::qWait(50);
        const std::size_t now = brick.transcript().size();
        if (now != seen) {
            seen = now;
            quiet.restart();
        } else if (seen > 0 && quiet.elapsed() >= quiet_ms) {
            return true;
        }
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(ending)

void tst_program_end::initTestCase()
{
    // A crash row's default action would dump a core of the program.
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    QVERIFY2(x_input().ok(), "needs an X display with the XTest extension (run under on_xvfb)");
    QVERIFY2(QFile::exists(QStringLiteral(VERIMO_PROGRAM)), VERIMO_PROGRAM);
}

void tst_program_end::end_during_a_waiting_pass_leaves_the_motor_standing_data()
{
    QTest::addColumn<sim_options>("options");
    QTest::addColumn<ending>("how");
    QTest::addRow("link waking in 1.3 s, Exit after a tap") << slow_to_wake() << ending::exit_after_tap;
    QTest::addRow("link waking in 1.3 s, closed while held") << slow_to_wake() << ending::close_while_held;
    QTest::addRow("bluetooth, Exit during a sonar-limited run") << over("bluetooth") << ending::exit_mid_sonar_run;
    QTest::addRow("brick taking 0.5 s a reply, Exit after a tap") << slow_brick(500) << ending::exit_after_tap;
    QTest::addRow("brick taking 0.5 s a reply, closed while held") << slow_brick(500) << ending::close_while_held;
}

// The line goes quiet after Connect, so the run's first pass meets a sleeping
// link (or a slow brick); the end comes while that pass waits for its reply.
// The program started on a brick served here, its window found, connected,
// with the distances live; what a test of its end shares.
struct tst_program_end::session {
    explicit session(sim_options options) : server(std::move(options)) {}

    QTemporaryDir config;
    // The ports folder of the session's own, for the brick and the program.
    scoped_env config_home{"XDG_CONFIG_HOME", config.path().toLocal8Bit()};
    sim_server server;
    // The window's own form tells where its controls are; the program's
    // window shows the same form.
    remote_state_scope layout_state;
    TForm1 layout;
    std::optional<spawned_program> p;
    unsigned long window = 0;
    QPoint origin;
    x_input x;

    QPoint at(const QWidget* control) const { return centre_in(origin, &layout, control); }
    sim_brick& brick() { return server.brick(); }
};

// Starts the program with the state folder given, connects it on COM2 and
// checks the distances box; with limit, a sonar limit is typed too. The line
// then goes quiet long enough for a waking link to fall asleep.
void tst_program_end::start_connected(session& s, const QString& state_home, const char* limit)
{
    QDir().mkpath(s.config.filePath(QStringLiteral("verimo/ports")));
    QVERIFY(s.server.publish_as("COM2").published);
    launch(s, state_home);
    if (QTest::currentTestFailed())
        return;
    x_input& x = s.x;
    click_on(s, s.layout.button_con);
    QVERIFY2(quiet_after_telegrams(s.brick(), 600), "Connect's telegrams reached the brick");
    const std::vector<sim_brick::bytes> connect = s.brick().transcript();
    QVERIFY2(!connect.empty() && connect.front().size() > 3 && connect.front()[3] == 0x0B,
             "Connect begins with the battery query");

    // The operator watches the distances live: each pass reads the sensors too.
    x.move_to(s.at(s.layout.update_sonar));
    x.press();
    x.release();
    if (limit) {
        x.move_to(s.at(s.layout.sonar_limit));
        x.press();
        x.release();
        x.key_down(Qt::Key_End);
        x.key_up(Qt::Key_End);
        x.key_down(Qt::Key_Backspace);
        x.key_up(Qt::Key_Backspace);
        x.type(limit);
    }
    QTest::qWait(1300); // the link falls asleep after a second of quiet
    s.brick().clear_transcript();
}

// Starts the program with the session's ports and the state folder given,
// and waits until its window shows and takes input.
void tst_program_end::launch(session& s, const QString& state_home)
{
    {
        const scoped_env state("XDG_STATE_HOME", state_home.toLocal8Bit());
        s.p.emplace(VERIMO_PROGRAM);
    }
    QVERIFY2(s.p->started(), VERIMO_PROGRAM);
    QTRY_VERIFY_WITH_TIMEOUT((s.window = x_windows::shown_by(s.p->pid())) != 0, 20000);
    s.origin = x_windows::origin_of(s.window);
    s.x.give_focus(s.window);
    QTest::qWait(300); // the window takes its first input once it has drawn itself
}

void tst_program_end::click_on(session& s, const QWidget* control)
{
    s.x.move_to(s.at(control));
    s.x.press();
    s.x.release();
}

// A sonar-limited run goes on after the release; a held one waits for it.
void tst_program_end::drive(session& s, bool sonar_run)
{
    s.x.move_to(s.at(s.layout.fwd));
    s.x.press();
    QTest::qWait(100);
    if (!sonar_run)
        return;
    s.x.release();
    // The run reads the facing sensor before it starts the motor.
    QTRY_VERIFY_WITH_TIMEOUT(s.brick().motor_power(0) != 0, 5000);
    QTest::qWait(300);
    QVERIFY2(s.brick().motor_power(0) != 0, "the run drives on towards its limit after the release");
}

// Once what the program wrote has come down the line (it may travel a
// sleeping link for its wake), the run had started the motor and the last
// motor telegram the brick got is a stop.
void tst_program_end::check_motor_stands(session& s, const QString& when)
{
    QVERIFY(quiet_after_telegrams(s.brick(), 2000));
    const QStringList motor = motor_story(telegram_texts(s.brick().transcript()));
    QVERIFY2(!motor.isEmpty() && motor.first().startsWith(QLatin1String("run")),
             qPrintable(QStringLiteral("the run started the motor: ") + motor.join(QStringLiteral(", "))));
    QVERIFY2(motor.last() == QStringLiteral("stop"),
             qPrintable(when + QStringLiteral(", motor: ") + motor.join(QStringLiteral(", "))));
    QCOMPARE(s.brick().motor_power(0), 0);
}

void tst_program_end::end_during_a_waiting_pass_leaves_the_motor_standing()
{
    QFETCH(sim_options, options);
    QFETCH(ending, how);

    QTemporaryDir state_home;
    session s(options);
    start_connected(s, state_home.path(), how == ending::exit_mid_sonar_run ? "30" : nullptr);
    if (QTest::currentTestFailed())
        return;
    x_input& x = s.x;
    drive(s, how == ending::exit_mid_sonar_run);
    if (QTest::currentTestFailed())
        return;
    if (how == ending::close_while_held) {
        x.ask_to_close(s.window);
    } else {
        x.release();
        x.move_to(s.at(s.layout.Button1));
        x.press();
        x.release();
    }
    QElapsedTimer since_the_end;
    since_the_end.start();
    // Generous: the program gives its runs a second, and a sanitizer's build starts and ends slowly.
    const std::optional<int> status = s.p->end_within(15000);
    QVERIFY2(status, "the program ended");
    const qint64 ended_after_ms = since_the_end.elapsed();
    qInfo("the program ended %lld ms after the end was asked", static_cast<long long>(ended_after_ms));
    x.release();
    QVERIFY2(WIFEXITED(*status), "the program was not killed by a signal");
    QCOMPARE(WEXITSTATUS(*status), 0);
    check_motor_stands(s, QStringLiteral("ended %1 ms after the end").arg(ended_after_ms));
}

void tst_program_end::every_other_end_leaves_the_motor_standing_data()
{
    QTest::addColumn<sim_options>("options");
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("sonar_run");
    // Each way on a wire and on a waking link; the run kinds take turns.
    const struct {
        const char* name;
        int way;
    } ways[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT},   {"SIGHUP", SIGHUP},   {"SIGQUIT", SIGQUIT},
                {"SIGSEGV", SIGSEGV}, {"SIGABRT", SIGABRT}, {"SIGTSTP", SIGTSTP}, {"display lost", display_lost}};
    bool sonar = false;
    for (const auto& way : ways) {
        QTest::addRow("%s, wire, %s", way.name, sonar ? "sonar-limited run" : "held")
            << over("wire") << way.way << sonar;
        QTest::addRow("%s, link waking in 1.3 s, %s", way.name, sonar ? "held" : "sonar-limited run")
            << slow_to_wake() << way.way << !sonar;
        sonar = !sonar;
    }
    QTest::addRow("SIGTERM twice, the display frozen, link waking in 1.3 s, held")
        << slow_to_wake() << sigterm_twice << false;
}

// The end comes while the run drives; a held run is still held then. Ctrl+Z
// suspends the program: the motor stands while it is stopped, the drive button
// is released meanwhile, and after SIGCONT nothing starts the motor again. An
// end that hangs on a frozen display is ended at once by a second signal.
void tst_program_end::every_other_end_leaves_the_motor_standing()
{
    QFETCH(sim_options, options);
    QFETCH(int, way);
    QFETCH(bool, sonar_run);

    QTemporaryDir state_home;
    session s(options);
    start_connected(s, state_home.path(), sonar_run ? "30" : nullptr);
    if (QTest::currentTestFailed())
        return;
    drive(s, sonar_run);
    if (QTest::currentTestFailed())
        return;
    const pid_t pid = s.p->pid();
    std::optional<display_frozen> frozen;
    if (way == sigterm_twice) {
        frozen.emplace();
        QVERIFY2(frozen->ok(), "the test's own display connection");
    }
    QElapsedTimer since_the_end;
    since_the_end.start();
    if (way == display_lost) {
        x_windows::cut_off(s.window);
    } else if (way == sigterm_twice) {
        ::kill(pid, SIGTERM);
        QTest::qWait(300); // the end is under way, and hangs on the display
        ::kill(pid, SIGTERM);
    } else {
        ::kill(pid, way);
    }

    if (way == SIGTSTP) {
        QVERIFY2(s.p->stopped_within(15000), "the program suspended itself");
        check_motor_stands(s, QStringLiteral("suspended"));
        s.x.release();
        QTest::qWait(200);
        s.brick().clear_transcript();
        ::kill(pid, SIGCONT);
        QTest::qWait(800);
        QCOMPARE(s.brick().motor_power(0), 0);
        QVERIFY2(!motor_story(telegram_texts(s.brick().transcript())).contains(QRegularExpression(QStringLiteral("^run"))),
                 "nothing started the motor after SIGCONT");
        ::kill(pid, SIGTERM);
    }
    const int ended_by = way == SIGTSTP || way == sigterm_twice ? SIGTERM : way;
    // A second signal ends at once: without it the end would wait on the
    // display for as long as it stays frozen.
    const std::optional<int> status = s.p->end_within(way == sigterm_twice ? 3000 : 15000);
    frozen.reset();
    QVERIFY2(status, "the program ended");
    const qint64 ended_after_ms = since_the_end.elapsed();
    qInfo("the program ended %lld ms after the end was asked", static_cast<long long>(ended_after_ms));
    s.x.release();
    // The suspended program's stop was looked at before SIGCONT.
    if (way == SIGTSTP)
        QCOMPARE(s.brick().motor_power(0), 0);
    else
        check_motor_stands(s, QStringLiteral("ended %1 ms after the end").arg(ended_after_ms));
    if (QTest::currentTestFailed())
        return;
    if (ended_by == SIGSEGV || ended_by == SIGABRT) {
        // The crash keeps its default action: the status tells the signal.
        QVERIFY2(WIFSIGNALED(*status), "the crash ended the program by its signal");
        QCOMPARE(WTERMSIG(*status), ended_by);
    } else {
        QVERIFY2(WIFEXITED(*status), "the program exited");
        QCOMPARE(WEXITSTATUS(*status), ended_by == display_lost ? 1 : 128 + ended_by);
    }
}

// The line hangs up during a held run: the stop is owed. Exit tells the
// operator which motor may still turn; the program ends, the motor turns on.
// The next program's Connect to the same COM name sends the stop at once.
void tst_program_end::owed_stop_outlives_the_program()
{
    QTemporaryDir state_home;
    session s(over("wire"));
    start_connected(s, state_home.path(), nullptr);
    if (QTest::currentTestFailed())
        return;
    drive(s, false);
    QTRY_VERIFY_WITH_TIMEOUT(s.brick().motor_power(0) != 0, 5000);
    s.server.hang_up();
    QTest::qWait(600); // the window's watch finds the line gone
    s.x.release();
    click_on(s, s.layout.Button1);
    QTest::qWait(600);
    QVERIFY2(!s.p->end_within(0), "Exit waits while the box tells of the motor");
    s.x.key_down(Qt::Key_Return);
    s.x.key_up(Qt::Key_Return);
    const std::optional<int> status = s.p->end_within(15000);
    QVERIFY2(status, "the program ended once the box was answered");
    QVERIFY(WIFEXITED(*status));
    QCOMPARE(s.brick().motor_power(0), 70);
    QFile kept(state_home.filePath(QStringLiteral("verimo/owed-stops-COM2")));
    QVERIFY2(kept.open(QIODevice::ReadOnly), "the owed stop is kept for COM2");
    QCOMPARE(kept.readAll(), QByteArray("A\n"));
    kept.close();

    s.server.come_back();
    s.brick().clear_transcript();
    launch(s, state_home.path());
    if (QTest::currentTestFailed())
        return;
    click_on(s, s.layout.button_con);
    QVERIFY2(quiet_after_telegrams(s.brick(), 600), "Connect's telegrams reached the brick");
    const QStringList motor = motor_story(telegram_texts(s.brick().transcript()));
    QCOMPARE(motor, QStringList{QStringLiteral("stop")});
    QCOMPARE(s.brick().motor_power(0), 0);
    // Confirmed by Connect's later replies, the stop is owed no more.
    QTRY_VERIFY_WITH_TIMEOUT(!kept.exists(), 5000);
    ::kill(s.p->pid(), SIGTERM);
    QVERIFY(s.p->end_within(15000));
}

QTEST_MAIN(tst_program_end)
#include "tst_program_end.moc"
