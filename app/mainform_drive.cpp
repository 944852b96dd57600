// TForm1's drive runs: the limit check, the drive buttons, Stop and closing
// the window, and the locking of the controls during a sonar-limited run.
#include "mainform.h"

#include "bitmap_button.h"
#include "integer_text.h"
#include "memo.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QString>

#include <initializer_list>

namespace {

constexpr int cm_limit_low = 10;
constexpr int cm_limit_high = 200;
constexpr int inch_limit_low = 4;
constexpr int inch_limit_high = 80;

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
    if (!limit.valid) {
        show_limit_error(this, QStringLiteral("Limit must be valid inteteger"));
        return false;
    }
    std::unique_lock guard(settings_lock);
    const bool inch_mode = unit_factor != 1.0f;
    const int low = inch_mode ? inch_limit_low : cm_limit_low;
    const int high = inch_mode ? inch_limit_high : cm_limit_high;
    if (limit.value == 0 || (limit.value >= low && limit.value <= high)) {
        limit_value = limit.value;
        return true;
    }
    guard.unlock();
    show_limit_error(this, QString::fromStdString("Limit must be 0 or between "
                                                  + integer_text(low) + " and "
                                                  + integer_text(high)));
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

void TForm1::fwdMouseDown(Qt::MouseButton) {}
void TForm1::fwdMouseUp(Qt::MouseButton) {}
void TForm1::revMouseDown(Qt::MouseButton) {}
void TForm1::revMouseUp(Qt::MouseButton) {}
void TForm1::stopClick() {}
void TForm1::FormClose() {}
