// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixture for the main window: a fresh process-wide state and Form1
// whose COM port leads to a simulated brick on a pseudo-terminal, and helpers
// to drive it through its real widgets.
#include "window_fixture.h"

#include "bitmap_button.h"
#include "drive_thread.h"
#include "memo.h"
#include "reply_buffer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <string>

namespace {

// Where the owed stops' folder is read from.
#ifdef _WIN32
constexpr char state_variable[] = "LOCALAPPDATA";
#else
constexpr char state_variable[] = "XDG_STATE_HOME";
#endif

// Notes what the box shows and presses its OK button.
message_box_seen answer(QMessageBox* box)
{
    message_box_seen seen;
    seen.text = box->text();
    seen.caption = box->windowTitle();
    seen.icon = box->icon();
    seen.answered = true;
    // A box without an OK button is rejected instead, so the modal call that opened it still
    // returns.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        box->reject();
    return seen;
}

QMessageBox* open_message_box()
{
    // Null both when nothing modal is open and when the modal widget is not a message box.
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

} // namespace

std::shared_ptr<const message_box_seen> answer_message_box(int timeout_ms)
{
    // The caller and the timer's handler share this result. It is handed back at once with
    // answered still false and is filled in later, while the box runs its own event loop.
    auto seen = std::make_shared<message_box_seen>();
    auto* timer = new QTimer(qApp);
    const QDeadlineTimer deadline(timeout_ms);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, deadline] {
        QMessageBox* box = open_message_box();
        if (!box) {
            // The deadline counts only while no box is open; once it has passed, the timer goes
            // and answered stays false.
            if (deadline.hasExpired())
                timer->deleteLater();
            return;
        }
        // Deletion waits for the event loop, so the timer is stopped first; otherwise another tick
        // could answer a second box for the same call.
        timer->stop();
        timer->deleteLater();
        *seen = answer(box);
    });
    timer->start(20);
    return seen;
}

message_box_answerer::message_box_answerer()
{
    // The timer keeps running after each answer, so later boxes are caught too. It is a member, so
    // the answering ends with this object.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (QMessageBox* box = open_message_box())
            seen_ << answer(box);
    });
    timer_.start(20);
}

QList<QWidget*> remote_controls(TForm1& form)
{
    return {form.speed, form.sonar_front_box, form.sonar_back_box, form.fwd, form.rev, form.stop,
            form.sonar_limit, form.update_length, form.update_sonar, form.reset_distance,
            form.get_length, form.get_distance_back, form.get_distance_front, form.distance_front,
            form.distance_back, form.show_length, form.set_inch};
}

QList<QWidget*> sonar_run_controls(TForm1& form)
{
    return {form.get_distance_front, form.get_distance_back, form.get_length, form.speed,
            form.sonar_limit, form.reset_distance, form.fwd, form.rev, form.back_port,
            form.front_port, form.motor_port};
}

window_fixture::window_fixture(sim_options options, int com_number)
    : old_config_(qgetenv("XDG_CONFIG_HOME")), old_state_(qgetenv(state_variable)), server_(std::move(options)),
      com_number_(com_number)
{
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    qputenv(state_variable, QDir::toNativeSeparators(config_.filePath(QStringLiteral("state"))).toLocal8Bit());
    QDir().mkpath(config_.filePath(QStringLiteral("verimo/ports")));
    if (!server_.publish_as("COM" + std::to_string(com_number)).published)
        qWarning("window_fixture: the brick could not be published as COM%d", com_number);
    // The brick layer's reply area outlives the state: each test starts it zero, as the program does.
    std::memset(reply_buffer, 0, sizeof reply_buffer);
    open_window(memory());
}

connection_memory window_fixture::memory() const
{
    return connection_memory(config_.filePath(QStringLiteral("verimo/verimo.conf")));
}

window_fixture::~window_fixture()
{
    close_window();
    server_.stop();
    qputenv("XDG_CONFIG_HOME", old_config_);
    qputenv(state_variable, old_state_);
}

void window_fixture::open_window(connection_memory memory)
{
    Form1 = new TForm1(nullptr, memory);
    Form1->show();
    QApplication::setActiveWindow(Form1);
    if (!QTest::qWaitForWindowExposed(Form1))
        qWarning("window_fixture: the window was not exposed");
}

void window_fixture::close_window()
{
    // The window asks its runs to end; the next test must not share the brick with them.
    delete Form1;
    Form1 = nullptr;
    if (!drive_thread::wait_for_all(std::chrono::seconds(10))) {
        qWarning("window_fixture: a drive run did not end");
        state_.leave_to_running_threads();
    }
    on_the_link_worker([] { state().the_link.close(); });
}

void window_fixture::reopen_window(connection_memory memory)
{
    close_window();
    open_window(memory);
}

void window_fixture::select_port(int com_number)
{
    // The list counts from 0 and COM names from 1: COM2 is entry 1.
    Form1->bt_port->setCurrentIndex(com_number - 1);
}

void window_fixture::click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    wait_for_clicks();
}

// Each step's continuation is taken as soon as it is posted, as the
// window's own loop takes it: a wait that slept between looks would add its
// sleep to every step of a click a benchmark times.
void window_fixture::wait_for_clicks()
{
    QTimer wake;
    wake.start(20);
    const QDeadlineTimer deadline(60000);
    while (Form1 && Form1->click_pending()) {
        if (deadline.hasExpired()) {
            qWarning("window_fixture: a click's steps did not end");
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void window_fixture::on_the_link_worker(const std::function<void()>& work)
{
    if (!state().the_worker.serve_and_wait({}, [&work](serial_link&) { work(); }, std::chrono::seconds(10)))
        qFatal("window_fixture: the link worker did not serve");
}

// As the operator does, once the window is done with the click before:
// a click while one is under way is dropped.
void window_fixture::click_connect()
{
    wait_for_clicks();
    if (Form1->bt_port->isEnabled())
        select_port(com_number_);
    click(Form1->button_con);
}

void window_fixture::wait_until_quiet()
{
    constexpr int quiet_ms = 150;
    const QDeadlineTimer deadline(5000);
    // Quiet means two equal counts 150 ms apart. With counts of 3, 5 and 5 the wait ends after
    // about 300 ms. If telegrams keep coming, it gives up without a word once 5 s have passed.
    int count = brick().telegram_count();
    do {
        QTest::qWait(quiet_ms);
        const int now = brick().telegram_count();
        if (now == count)
            return;
        count = now;
    } while (!deadline.hasExpired());
}

void window_fixture::clear_telegrams()
{
    // Waiting first keeps a telegram still on its way from landing in the freshly cleared log.
    wait_until_quiet();
    brick().clear_transcript();
}

QStringList telegram_texts(const std::vector<std::vector<std::uint8_t>>& telegrams)
{
    QStringList hex;
    for (const auto& telegram : telegrams)
        hex << QByteArray(reinterpret_cast<const char*>(telegram.data()), qsizetype(telegram.size()))
                   .toHex(' ')
                   .toUpper();
    return hex;
}

QStringList window_fixture::telegrams()
{
    wait_until_quiet();
    return telegram_texts(server_.brick().transcript());
}
