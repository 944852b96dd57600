// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's drive runs: the limit check, the drive buttons, Stop and closing
// the window, and the locking of the controls during a sonar-limited run.
#include "mainform.h"

#include "bitmap_button.h"
#include "decimal_separator.h"
#include "integer_text.h"
#include "memo.h"
#include "unit_setting.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include <initializer_list>

namespace {

void show_limit_error(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Error - Limit"), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

bool TForm1::validate_sonar_limit()
{
    const integer_conversion limit = try_str_to_int(sonar_limit->text().toStdString());
    return limit_taken(limit, limit.valid ? accept_limit(limit.value) : limit_check{});
}

bool TForm1::limit_taken(const integer_conversion& limit, const limit_check& check)
{
    if (!limit.valid) {
        show_limit_error(this, QStringLiteral("Limit must be valid inteteger"));
        return false;
    }
    if (check.accepted)
        return true;
    show_limit_error(this, QString::fromStdString("Limit must be 0 or between " + integer_text(check.low)
                                                  + " and " + integer_text(check.high)));
    return false;
}

void TForm1::lock_for_sonar_run(bool flag)
{
    const bool enabled = !flag;
    const std::initializer_list<QWidget*> run_controls = {
        get_distance_front, get_distance_back, get_length, speed, sonar_limit, reset_distance,
        fwd, rev, back_port, front_port, motor_port};
    for (QWidget* control : run_controls)
        control->setEnabled(enabled);
}

// A run that ends after a disconnect gives back only what a disconnected
// window offers: the port lists, never the drive and readout controls. A run
// that ended on a line that went away finds the window disconnected too.
void TForm1::sonar_run_ended()
{
    watch_link();
    if (--sonar_runs_holding_ > 0)
        return;
    lock_for_sonar_run(false);
    if (!connected())
        lock_remote_controls(true);
}

// The runs read these at each use, on the link worker.
void TForm1::mirror_drive_controls()
{
    drive_runs_->set_update_sonar(update_sonar->isChecked());
    drive_runs_->set_update_length(update_length->isChecked());
    drive_runs_->set_speed(speed->value());
    connect(update_sonar, &QCheckBox::toggled, this, [this](bool on) { drive_runs_->set_update_sonar(on); });
    connect(update_length, &QCheckBox::toggled, this, [this](bool on) { drive_runs_->set_update_length(on); });
    connect(speed, &QSlider::valueChanged, this, [this](int position) { drive_runs_->set_speed(position); });
}

// While a box of the window is open, nothing drives.
void TForm1::start_drive_run(int new_direction)
{
    if (QApplication::activeModalWidget() || !validate_sonar_limit())
        return;
    state().direction = new_direction;
    const bool forward = new_direction > 0;
    (forward ? distance_back : distance_front)->setText(QStringLiteral("-"));
    state().active_sensor = forward ? &state().front_sensor : &state().back_sensor;
    state().active_display = forward ? distance_front : distance_back;
    if (current_limit() != 0) {
        running_sonar_thread = drive_runs_->start_sonar_run(new_direction, state().active_sensor,
                                                            state().active_display, user_decimal_separator());
        ++sonar_runs_holding_;
        lock_for_sonar_run(true);
    } else {
        running_free_run_thread =
            drive_runs_->start_free_run(new_direction, state().active_sensor, state().active_display);
    }
}

void TForm1::fwdMouseDown(Qt::MouseButton)
{
    start_drive_run(+1);
}

void TForm1::revMouseDown(Qt::MouseButton)
{
    start_drive_run(-1);
}

// Every free run ends with the hold, also an older one still finishing; a
// sonar-limited run goes on by itself.
void TForm1::fwdMouseUp(Qt::MouseButton)
{
    drive_runs_->terminate_free_runs();
}

void TForm1::revMouseUp(Qt::MouseButton)
{
    drive_runs_->terminate_free_runs();
}

// During another click's exchanges too: a stop goes before any click, and the
// click's waits give way to it.
void TForm1::stopClick()
{
    if (drive_runs_->terminate_sonar_runs())
        return;
    begin_click(link_worker::rank::stop).step([this] { drive_runs_->stops().stop_current(); });
}

// Nothing waits here; the program's end gives the runs a moment to stop the motor.
void TForm1::FormClose()
{
    drive_runs_->terminate_all();
}

// A run asked to end has its stop served first; the worker serves the stops
// and the close in one request, so none of a run's telegrams comes between
// them, and later ones go nowhere.
void TForm1::stop_runs_and_close_link(click& exchanges)
{
    const bool driving = drive_runs_->terminate_all();
    exchanges.step([this, driving] {
        if (driving)
            drive_runs_->stop_driven_motors();
        state().the_link.close();
    });
}
