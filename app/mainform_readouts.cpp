// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's readouts on demand: the two distances, the travelled length and its
// reset, and the switch between centimetres and inches.
#include "mainform.h"

#include "decimal_separator.h"
#include "error_display.h"
#include "integer_text.h"
#include "limit_conversion.h"
#include "memo.h"
#include "number_text.h"
#include "reading_log.h"
#include "unit_setting.h"

#include <QCheckBox>
#include <QLabel>

#include <optional>

namespace {

// A reading the sensor never gave leaves the memo as it was.
void show_distance(std::optional<int> reading, memo* display, shown_readouts& shown)
{
    if (!reading)
        return;
    // In double, unlike a drive run's stored distance: 50 shows 19.69 here.
    const shown_reading on_show{shown_reading::kind::distance, *reading};
    display->setText(QString::fromStdString(readout_text(on_show)));
    shown.shown(display, on_show);
}

// The motor's count as a click's step reads it.
struct motor_count {
    int value = 0;
    bool answered = false;
};

reading_value value_of(std::optional<int> reading)
{
    return reading ? reading_value::of(*reading) : reading_value::no_reply();
}

// The limit text in the new unit: a whole number, as general number text.
QString converted_limit_text(int limit, bool to_inches)
{
    const double converted = to_inches ? limit_in_inches(limit) : limit_in_centimetres(limit);
    return QString::fromStdString(general_number_text(converted, user_decimal_separator()));
}

} // namespace

void TForm1::get_distance_frontClick()
{
    update_distance(state().front_sensor, distance_front, &reading_report::front_cm);
}

void TForm1::get_distance_backClick()
{
    update_distance(state().back_sensor, distance_back, &reading_report::back_cm);
}

void TForm1::update_distance(ultrasonic_sensor& sensor, memo* display, reading_value reading_report::*reported)
{
    begin_click().step([&sensor] { return sensor.given_distance(); },
                       [this, display, reported](std::optional<int> reading) {
                           show_distance(reading, display, shown_);
                           reading_report r{reading_event::update};
                           r.*reported = value_of(reading);
                           report_reading(r);
                       });
}

// A count that got no reply is the one kept from before, shown as ever.
void TForm1::get_lengthClick()
{
    begin_click().step(
        [] {
            motor_count count;
            count.value = state().the_motor.position(count.answered);
            return count;
        },
        [this](motor_count count) {
            const shown_reading on_show{shown_reading::kind::length, count.value};
            show_length->setText(QString::fromStdString(readout_text(on_show)));
            shown_.shown(show_length, on_show);
            reading_report r{reading_event::update};
            r.length_cm = count.answered ? reading_value::of(length_in_centimetres(count.value))
                                         : reading_value::no_reply();
            report_reading(r);
        });
}

// Reset's "0" is the same in either unit.
void TForm1::reset_distanceClick()
{
    begin_click().step([] { state().the_motor.reset_counter(); }, [this] {
        show_length->setText(QStringLiteral("0"));
        shown_.forget(show_length);
        reading_report r{reading_event::reset};
        r.length_cm = reading_value::of(0);
        report_reading(r);
    });
}

void TForm1::rewrite_readouts()
{
    shown_.rewrite_all();
}

// The unit and the limit converted to it change in one step, which a run
// reads in one step too; the labels, the limit text and any message box come
// after it, with no lock held.
void TForm1::set_inchClick()
{
    const bool to_inches = set_inch->isChecked();
    const measurement_mode& mode = to_inches ? inch_mode : centimetre_mode;
    const integer_conversion typed = try_str_to_int(sonar_limit->text().toStdString());
    const QString new_text = typed.valid ? converted_limit_text(typed.value, to_inches) : QString();
    const integer_conversion converted = try_str_to_int(new_text.toStdString());
    const limit_check check
        = switch_measurement_mode(mode, converted.valid ? std::optional(converted.value) : std::nullopt);
    // A run must not go on comparing the old limit with the new unit's readings.
    if (typed.valid && !check.accepted)
        drive_runs_->terminate_sonar_runs();
    for (QLabel* unit_label : {Label2, Label10, unit, Label8})
        unit_label->setText(QString::fromLatin1(mode.unit_name));
    rewrite_readouts();
    // A text that is no integer stays as it was, and so does limit_value.
    if (!typed.valid) {
        show_application_error(QString::fromStdString(typed.message));
        return;
    }
    sonar_limit->setText(new_text);
    limit_taken(converted, check);
}
