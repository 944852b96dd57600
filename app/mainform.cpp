// SPDX-License-Identifier: GPL-3.0-or-later
// The main window TForm1: its layout, the locking of the remote controls, and
// connecting to and disconnecting from the brick.
#include "mainform.h"

#include "bitmap_button.h"
#include "desktop_platform.h"
#include "drive_keys.h"
#include "memo.h"
#include "open_failure_hint.h"
#include "picture_pixels.h"
#include "reading_log.h"
#include "readout_freshness.h"
#include "readout_marks.h"
#include "status_hint.h"
#include "ui_mainform.h"
#include "window_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <thread>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

constexpr int battery_full_mv = 9000;
// How often a connected window looks whether the line hung up. The look is
// cheap and sends nothing; an idle window notices a lost line well within a second.
constexpr std::chrono::milliseconds link_watch_period{250};

// The window asks for "MS Sans Serif"; where it is missing a font of close
// metrics stands in, so every caption fits its control.
void substitute_window_font()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), window_font_stand_ins());
}

// The pixels live as long as the program, so the image does not copy them.
QPixmap pixmap_of(const picture_pixels& picture)
{
    const QImage image(reinterpret_cast<const uchar*>(picture.argb), picture.width, picture.height,
                       picture.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    return QPixmap::fromImage(image);
}

// A sensor moved to another input port is set up there as at a connect.
void move_sensor(ultrasonic_sensor& sensor, int port)
{
    sensor.rebind(port, &state().the_link);
    sensor.initialise();
}

} // namespace

TForm1::TForm1(QWidget* parent, connection_memory memory)
    : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()), memory_(memory),
      readings_(std::make_shared<reading_log>()), freshness_(std::make_shared<readout_freshness>())
{
    substitute_window_font();
    use_window_style();
    ui_->setupUi(this);
    take_controls();
    status_hint_ = std::make_unique<status_hint>(std::vector<QWidget*>{output, GroupBox4});
    show_pictures();
    readings_->subscribe(freshness_);
    drive_runs_ = std::make_unique<drive_runs>(this, show_length, [this] { sonar_run_ended(); }, readings_, &shown_);
    link_watch_ = new QTimer(this);
    link_watch_->setInterval(link_watch_period);
    connect(link_watch_, &QTimer::timeout, this, &TForm1::link_watch_tick);

    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(805, 412);
    move(223, 178);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    // Reading order right-to-left only where the system locale reads that way;
    // the box's contents inherit it.
    if (QLocale::system().textDirection() == Qt::RightToLeft)
        length_box->setLayoutDirection(Qt::RightToLeft);

    draw_as_enabled({Label4, Label8, Label6, Label10});

    // Before the handlers: a port list's handler knows its entry from then on.
    memory_.restore(connection_choices());
    connect_handlers();
    mirror_drive_controls();
    sonar_limit->setText(QStringLiteral("0"));
    lock_remote_controls(true);
    // After the window's palette, which the marks keep for a fresh value.
    new readout_marks(freshness_, {distance_front, distance_back, show_length, update_sonar, update_length,
                                   status_hint_.get()},
                      this);
    add_reading_actions();
}

// A control going with the window may still report to it, as a drive button
// held down reports its release; the handlers and the runs are gone by then.
TForm1::~TForm1()
{
    // Each click lets its exchange under way on the link worker end; its later steps go.
    clicks_.clear();
    for (QObject* control : findChildren<QObject*>())
        disconnect(control, nullptr, this, nullptr);
}

void TForm1::take_controls()
{
    Ui::TForm1& u = *ui_;
    GroupBox1 = u.GroupBox1; button_con = u.button_con; Motor = u.Motor; Comport = u.Comport;
    motor_port = u.motor_port; GroupBox4 = u.GroupBox4; bt_port = u.bt_port;
    GroupBox2 = u.GroupBox2; GroupBox3 = u.GroupBox3; front_port = u.front_port;
    back_port = u.back_port; output = u.output; Image1 = u.Image1; GroupBox6 = u.GroupBox6;
    Panel1 = u.Panel1; battery_level = u.battery_level; Button1 = u.Button1;
    update_sonar = u.update_sonar; update_length = u.update_length; set_inch = u.set_inch;
    sonar_limit = u.sonar_limit; GroupBox11 = u.GroupBox11; Label12 = u.Label12;
    Label13 = u.Label13; speed = u.speed; GroupBox5 = u.GroupBox5; fwd = u.fwd; rev = u.rev;
    stop = u.stop; StaticText1 = u.StaticText1; length_box = u.length_box; unit = u.unit;
    reset_distance = u.reset_distance; show_length = u.show_length; get_length = u.get_length;
    sonar_front_box = u.sonar_front_box; Label4 = u.Label4; Label8 = u.Label8;
    distance_front = u.distance_front; get_distance_front = u.get_distance_front;
    sonar_back_box = u.sonar_back_box; Label6 = u.Label6; Label10 = u.Label10;
    distance_back = u.distance_back; get_distance_back = u.get_distance_back;
    GroupBox7 = u.GroupBox7; Label1 = u.Label1; Label2 = u.Label2;
}

void TForm1::show_pictures()
{
    Image1->setPixmap(pixmap_of(banner_picture));
    fwd->setIcon(pixmap_of(arrow_up_picture));
    rev->setIcon(pixmap_of(arrow_down_picture));
    stop->setIcon(pixmap_of(stop_picture));
}

void TForm1::connect_handlers()
{
    connect(button_con, &QPushButton::clicked, this, &TForm1::button_conClick);
    connect_port_list(motor_port, &TForm1::motor_portChange);
    connect_port_list(front_port, &TForm1::front_portChange);
    connect_port_list(back_port, &TForm1::back_portChange);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(fwd, &bitmap_button::mouse_down, this, &TForm1::fwdMouseDown);
    connect(fwd, &bitmap_button::mouse_up, this, &TForm1::fwdMouseUp);
    connect(rev, &bitmap_button::mouse_down, this, &TForm1::revMouseDown);
    connect(rev, &bitmap_button::mouse_up, this, &TForm1::revMouseUp);
    connect(stop, &QPushButton::clicked, this, &TForm1::stopClick);
    new drive_keys(this, fwd, rev, stop);
    connect(get_distance_front, &QPushButton::clicked, this, &TForm1::get_distance_frontClick);
    connect(get_distance_back, &QPushButton::clicked, this, &TForm1::get_distance_backClick);
    connect(get_length, &QPushButton::clicked, this, &TForm1::get_lengthClick);
    connect(reset_distance, &QPushButton::clicked, this, &TForm1::reset_distanceClick);
    connect(set_inch, &QCheckBox::clicked, this, &TForm1::set_inchClick);
}

// A port list reports a pick that changes its selection, never a re-pick of
// the selected entry (a sensor's initialise is several blocking exchanges) nor
// the program setting it.
void TForm1::connect_port_list(QComboBox* list, void (TForm1::*handler)())
{
    connect(list, &QComboBox::activated, this, [this, handler, picked = list->currentIndex()](int index) mutable {
        if (index == picked)
            return;
        picked = index;
        (this->*handler)();
    });
}

void TForm1::lock_remote_controls(bool flag)
{
    const bool enabled = !flag;
    const std::initializer_list<QWidget*> remote_controls = {
        speed, sonar_front_box, sonar_back_box, fwd, rev, stop, sonar_limit, update_length,
        update_sonar, reset_distance, get_length, get_distance_back, get_distance_front,
        distance_front, distance_back, show_length, set_inch};
    for (QWidget* control : remote_controls)
        control->setEnabled(enabled);
}

connection_lists TForm1::connection_choices() const
{
    return {bt_port, motor_port, front_port, back_port};
}

bool TForm1::connected() const
{
    return button_con->text() == QLatin1String("Disconnect");
}

void TForm1::button_conClick()
{
    if (connected())
        close_connection();
    else
        open_connection();
}

TForm1::click::click(TForm1& form, link_worker::rank priority)
    : click_steps(&form, state().the_worker, click_wait_budget, priority,
                  [&form, this] {
                      std::erase_if(form.clicks_, [this](const std::unique_ptr<click>& c) { return c.get() == this; });
                  }),
      form_(form), input_guard_({form.stop, form.Button1})
{
    if (form_.clicks_under_way_++ == 0)
        form_.drive_runs_->hold_window_changes(true);
}

TForm1::click::~click()
{
    if (--form_.clicks_under_way_ > 0)
        return;
    form_.drive_runs_->hold_window_changes(false);
    if (std::exchange(form_.close_after_click_, false))
        QMetaObject::invokeMethod(&form_, &QWidget::close, Qt::QueuedConnection);
}

TForm1::click& TForm1::begin_click(link_worker::rank priority)
{
    return *clicks_.emplace_back(std::make_unique<click>(*this, priority));
}

// A brick that falls silent halfway costs one missing reply's wait, not one
// for each of the seven queries: the click gives up on it once, and on a slow
// or busy one at the click's budget.
void TForm1::open_connection()
{
    const std::string port_name = "\\\\.\\" + bt_port->currentText().toStdString();
    click& exchanges = begin_click();
    exchanges
        .step([port_name] { return state().the_link.open(port_name.c_str()); },
              [this](int opened) {
                  show_open_failure(*status_hint_, state().the_link.last_open_failure(),
                                    state().serial_device_directory);
                  if (!opened)
                      output->setText(QStringLiteral("COM-PORT NOT OK"));
                  return opened != 0;
              })
        .step([] { return state().the_brick.battery_millivolts(); },
              [this, &exchanges](int millivolts) {
                  show_battery(millivolts);
                  reading_report battery{reading_event::connect};
                  battery.battery_mv = reading_value::of(millivolts);
                  report_reading(battery);
                  if (battery_level->value() == 0)
                      exchanges.instead([] { state().the_link.close(); }, [this] {
                          output->setText(QStringLiteral("No KORA!"));
                          system_beep();
                          std::this_thread::sleep_for(std::chrono::milliseconds(100));
                          system_beep();
                      });
              });
    // The brick keeps the last output state it got: a motor whose stop never
    // reached it still turns, and gets its stop now, on the port it was driven on.
    const std::string com_name = bt_port->currentText().toStdString();
    exchanges
        .step(
            [this, com_name] {
                drive_runs_->stops().use_line(com_name);
                drive_runs_->stops().send();
            },
            [this, &exchanges] {
                button_con->setEnabled(false);
                button_con->setText(QStringLiteral("Disconnect"));
                const int front = front_port->currentIndex();
                const int back = back_port->currentIndex();
                const int motor = motor_port->currentIndex();
                exchanges.step(
                    [front, back, motor] {
                        remote_state& remote = state();
                        remote.front_sensor.rebind(front, &remote.the_link);
                        remote.back_sensor.rebind(back, &remote.the_link);
                        remote.the_motor.set_port(motor);
                        remote.back_sensor.initialise();
                        remote.front_sensor.initialise();
                        remote.the_speaker.beep(300);
                    },
                    [this] { connected_as_chosen(); });
            });
}

void TForm1::connected_as_chosen()
{
    output->setText(QStringLiteral("Connection OK!"));
    if (!memory_.save(connection_choices()))
        std::fprintf(stderr, "verimo: the connection could not be remembered in %s\n",
                     qPrintable(memory_.file()));
    lock_remote_controls(false);
    button_con->setEnabled(true);
    bt_port->setEnabled(false);
    stop->setFocus(Qt::OtherFocusReason);
    link_watch_->start();
    // The line may have gone during the exchanges above.
    watch_link();
}

void TForm1::close_connection()
{
    report_reading({reading_event::disconnect});
    go_disconnected(QStringLiteral("Disconnecting..."));
}

void TForm1::connection_lost()
{
    report_reading({reading_event::link_lost});
    go_disconnected(QStringLiteral("Connection lost")).then([] { system_beep(); });
}

TForm1::click& TForm1::go_disconnected(const QString& status)
{
    click& exchanges = begin_click();
    link_watch_->stop();
    stop_runs_and_close_link(exchanges);
    exchanges.then([this, status] {
        drive_runs_->stops().line_ended(state().the_link.lost());
        output->setText(status);
        review_stops();
        button_con->setText(QStringLiteral("Connect"));
        bt_port->setEnabled(true);
        lock_remote_controls(true);
        show_battery(0);
    });
    return exchanges;
}

void TForm1::watch_link()
{
    if (connected() && state().the_link.lost())
        connection_lost();
}

void TForm1::link_watch_tick()
{
    if (clicks_under_way_ != 0)
        return;
    watch_link();
    if (connected())
        review_stops();
}

// The bar ignores values outside its range, so a reading is kept inside it
// first; its tooltip keeps the design's hint and gives the reading beside it.
void TForm1::show_battery(int millivolts)
{
    battery_level->setValue(std::clamp(millivolts, 0, battery_full_mv));
    battery_level->setToolTip(battery_level->value() > 0 ? QStringLiteral("Volt (%1 mV)").arg(millivolts)
                                                         : QStringLiteral("Volt"));
}

// Sends nothing, but changes the port on the link worker, between two of a
// run's passes, which may wait on a waking line: the window goes on meanwhile.
void TForm1::motor_portChange()
{
    const int port = motor_port->currentIndex();
    begin_click().step([port] { state().the_motor.set_port(port); });
}

// A sensor's initialise is three readings: a silent brick costs one missing
// reply's wait, a slow or busy one the click's budget.
void TForm1::front_portChange()
{
    const int port = front_port->currentIndex();
    begin_click().step([port] { move_sensor(state().front_sensor, port); });
}

void TForm1::back_portChange()
{
    const int port = back_port->currentIndex();
    begin_click().step([port] { move_sensor(state().back_sensor, port); });
}

void TForm1::Button1Click()
{
    close();
}

// The runs end and write their stops at once, also during a click, whose
// waits give way to them; the window goes once the click's steps are over.
void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    if (clicks_under_way_ > 0) {
        if (!closing_)
            closing_.emplace(state().the_worker);
        close_after_click_ = true;
        event->ignore();
        return;
    }
    // The runs' stops went out first: the box never holds them up.
    if (!closing_without_asking_)
        tell_of_unconfirmed_stops();
    event->accept();
}

// A control greyed while it has the focus hands it to Stop, where Up and
// Down drive and Space stops, or else to Connect: never to a port list,
// where Up and Down would change a port.
bool TForm1::focusNextPrevChild(bool next)
{
    const QWidget* focus = focusWidget();
    if (!focus || focus->isEnabled())
        return QWidget::focusNextPrevChild(next);
    for (QPushButton* button : {static_cast<QPushButton*>(stop), button_con}) {
        if (button->isEnabled()) {
            button->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}
