// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the program's end as the operator makes it: the real program
// started on a display of the test's own, driven by X input against a
// simulated brick served here, then ended by Exit or the window's close
// while a run waits on a sleeping link or a slow brick. Once the process has
// gone, what it wrote is all the brick ever gets: the motor must stand.
#include "drive_run_support.h"
#include "over_link_preset.h"

#include "bitmap_button.h"
#include "memo.h"
#include "sim_server.h"
#include "x_input.h"
#include "x_windows.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

class tst_program_end : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void end_during_a_waiting_pass_leaves_the_motor_standing_data();
    void end_during_a_waiting_pass_leaves_the_motor_standing();
};

namespace {

// How the operator ends the program, and what the run does at that moment.
enum class ending {
    exit_after_tap,     // Forward tapped, then Exit clicked at once
    close_while_held,   // Forward held while the window's close button is pressed
    exit_mid_sonar_run, // a run to a sonar limit, Exit clicked while it drives
};

// The program in a process of its own. Started with posix_spawn: QProcess
// starts it through a child that shares this process's memory until its exec,
// which ThreadSanitizer's bookkeeping cannot follow.
class program {
public:
    explicit program(const char* path)
    {
        char* argv[] = {const_cast<char*>(path), nullptr};
        started_ = posix_spawn(&pid_, path, nullptr, nullptr, argv, environ) == 0;
    }
    ~program()
    {
        if (started_ && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    // Its wait status once it has ended, waiting up to timeout_ms; nothing while it runs.
    std::optional<int> end_within(int timeout_ms)
    {
        const QDeadlineTimer deadline(timeout_ms);
        while (!status_ && started_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else if (deadline.hasExpired())
                break;
            else
                QTest::qWait(5);
        }
        return status_;
    }

private:
    bool started_ = false;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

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
void tst_program_end::end_during_a_waiting_pass_leaves_the_motor_standing()
{
    QFETCH(sim_options, options);
    QFETCH(ending, how);

    QTemporaryDir config;
    const QByteArray old_config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QDir().mkpath(config.filePath(QStringLiteral("verimo/ports")));
    sim_server server(options);
    QVERIFY(server.publish_as("COM2").published);
    sim_brick& brick = server.brick();

    // The window's own form tells where its controls are; the program's
    // window shows the same form.
    remote_state_scope layout_state;
    TForm1 layout;

    program p(VERIMO_PROGRAM);
    qputenv("XDG_CONFIG_HOME", old_config);
    QVERIFY2(p.started(), VERIMO_PROGRAM);
    unsigned long window = 0;
    QTRY_VERIFY_WITH_TIMEOUT((window = x_windows::shown_by(p.pid())) != 0, 20000);
    const QPoint origin = x_windows::origin_of(window);
    const auto at = [&](const QWidget* control) { return centre_in(origin, &layout, control); };
    x_input x;
    x.give_focus(window);
    QTest::qWait(300); // the window takes its first input once it has drawn itself

    x.move_to(at(layout.button_con));
    x.press();
    x.release();
    QVERIFY2(quiet_after_telegrams(brick, 600), "Connect's telegrams reached the brick");
    const std::vector<sim_brick::bytes> connect = brick.transcript();
    QVERIFY2(!connect.empty() && connect.front().size() > 3 && connect.front()[3] == 0x0B,
             "Connect begins with the battery query");

    // The operator watches the distances live: each pass reads the sensors too.
    x.move_to(at(layout.update_sonar));
    x.press();
    x.release();
    if (how == ending::exit_mid_sonar_run) {
        x.move_to(at(layout.sonar_limit));
        x.press();
        x.release();
        x.key_down(Qt::Key_End);
        x.key_up(Qt::Key_End);
        x.key_down(Qt::Key_Backspace);
        x.key_up(Qt::Key_Backspace);
        x.type("30");
    }
    QTest::qWait(1300); // the link falls asleep after a second of quiet
    brick.clear_transcript();

    x.move_to(at(layout.fwd));
    x.press();
    QTest::qWait(100);
    if (how == ending::close_while_held) {
        x.ask_to_close(window);
    } else {
        x.release();
        // The run reads the facing sensor before it starts the motor.
        if (how == ending::exit_mid_sonar_run) {
            QTRY_VERIFY_WITH_TIMEOUT(brick.motor_power(0) != 0, 5000);
            QTest::qWait(300);
            QVERIFY2(brick.motor_power(0) != 0, "the run drives on towards its limit after the release");
        }
        x.move_to(at(layout.Button1));
        x.press();
        x.release();
    }
    QElapsedTimer since_the_end;
    since_the_end.start();
    // Generous: the program gives its runs a second, and a sanitizer's build starts and ends slowly.
    const std::optional<int> status = p.end_within(15000);
    QVERIFY2(status, "the program ended");
    const qint64 ended_after_ms = since_the_end.elapsed();
    qInfo("the program ended %lld ms after the end was asked", static_cast<long long>(ended_after_ms));
    x.release();
    QVERIFY2(WIFEXITED(*status), "the program was not killed by a signal");
    QCOMPARE(WEXITSTATUS(*status), 0);

    // What the program wrote may still travel down the sleeping link for its wake.
    QVERIFY(quiet_after_telegrams(brick, 2000));
    const QStringList motor = motor_story(telegram_texts(brick.transcript()));
    QVERIFY2(!motor.isEmpty() && motor.first().startsWith(QLatin1String("run")),
             qPrintable(QStringLiteral("the run started the motor: ") + motor.join(QStringLiteral(", "))));
    QVERIFY2(motor.last() == QStringLiteral("stop"),
             qPrintable(QStringLiteral("ended %1 ms after the end, motor: %2")
                            .arg(ended_after_ms)
                            .arg(motor.join(QStringLiteral(", ")))));
    QCOMPARE(brick.motor_power(0), 0);
}

QTEST_MAIN(tst_program_end)
#include "tst_program_end.moc"
