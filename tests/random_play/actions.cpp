// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions of random play, on the window's real widgets.
#include "actions.h"

#include "bitmap_button.h"
#include "memo.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWidget>

#include <array>
#include <memory>
#include <string>

namespace {

// Valid limits in either unit, out of range in either, and no integer at all.
// Mostly valid, so that runs start more often than the window refuses them.
const std::array limit_texts{"0", "0", "0", "0", "0", "0", "0", "0", "20", "35", "60", "150", "20", "35", "60",
                             "10", "200", "4", "80", "9", "201", "500", "-5", "abc", "", "x1F", "$"};
const std::array mouse_buttons{"left", "right", "middle"};
// The keys that drive and stop, and Tab, which moves the focus or ends a held key.
const std::array driving_keys{"space", "space", "up", "up", "down", "escape", "tab"};
// Where the focus goes: the drive buttons, controls whose keys are the
// arrows, and controls whose keys are not.
const std::array focus_targets{"fwd", "rev", "fwd", "rev", "speed", "limit", "motor", "front", "sonar", "length-update",
                               "connect"};

template <class Array>
const char* pick(std::mt19937& rng, const Array& choices)
{
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng)];
}

int number(std::mt19937& rng, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(rng);
}

Qt::MouseButton mouse_button(const std::string& name)
{
    if (name == "right")
        return Qt::RightButton;
    if (name == "middle")
        return Qt::MiddleButton;
    return Qt::LeftButton;
}

// "fwd/left": the drive button and the mouse button.
std::pair<bitmap_button*, Qt::MouseButton> drive_and_mouse(TForm1& form, const std::string& value)
{
    const auto slash = value.find('/');
    bitmap_button* drive = value.substr(0, slash) == "rev" ? form.rev : form.fwd;
    return {drive, mouse_button(slash == std::string::npos ? std::string() : value.substr(slash + 1))};
}

// Picks an entry with the keyboard, as the operator does: Home, then Down,
// each key a press of its own that the window handles before the next.
void pick_entry(QComboBox* list, int index)
{
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i) {
        QCoreApplication::processEvents();
        QTest::keyClick(list, Qt::Key_Down);
    }
}

QComboBox* port_list(TForm1& form, const std::string& name)
{
    if (name == "motor")
        return form.motor_port;
    if (name == "front")
        return form.front_port;
    if (name == "back")
        return form.back_port;
    return form.bt_port;
}

// Another window takes the focus for a moment, as a dialog or a click elsewhere does.
void focus_elsewhere(TForm1& form)
{
    static QWidget* elsewhere = nullptr;
    if (!elsewhere) {
        elsewhere = new QWidget;
        elsewhere->resize(50, 50);
    }
    elsewhere->show();
    QApplication::setActiveWindow(elsewhere);
    QCoreApplication::processEvents();
    elsewhere->hide();
    QApplication::setActiveWindow(&form);
}

Qt::Key key_named(const std::string& name)
{
    if (name == "space")
        return Qt::Key_Space;
    if (name == "up")
        return Qt::Key_Up;
    if (name == "down")
        return Qt::Key_Down;
    if (name == "escape")
        return Qt::Key_Escape;
    return Qt::Key_Tab;
}

QWidget* focus_target(TForm1& form, const std::string& name)
{
    if (name == "fwd")
        return form.fwd;
    if (name == "rev")
        return form.rev;
    if (name == "speed")
        return form.speed;
    if (name == "limit")
        return form.sonar_limit;
    if (name == "motor")
        return form.motor_port;
    if (name == "front")
        return form.front_port;
    if (name == "sonar")
        return form.update_sonar;
    if (name == "length-update")
        return form.get_length;
    return form.button_con;
}

// The key goes where the keyboard's focus is, as the window system sends it.
QWidget* key_receiver(TForm1& form)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == &form ? focus : &form;
}

// A held key's repeat: the desktop sends a release and a press, both marked as repeats.
void repeat_key(QWidget* receiver, Qt::Key key)
{
    for (QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
        QKeyEvent repeat(type, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(receiver, &repeat);
    }
}

void type_limit(TForm1& form, const std::string& text)
{
    form.sonar_limit->setFocus();
    QTest::keyClick(form.sonar_limit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(form.sonar_limit, Qt::Key_Backspace);
    QTest::keyClicks(form.sonar_limit, QString::fromStdString(text));
}

} // namespace

play_step random_action(std::mt19937& rng)
{
    const std::string drive = std::string(number(rng, 0, 3) == 0 ? "rev/" : "fwd/") + pick(rng, mouse_buttons);
    // Now and then the program ends, by Exit or the window's close, at any
    // moment: during a run's pass too.
    if (number(rng, 0, 59) == 0)
        return {number(rng, 0, 1) ? "exit" : "close", {}};
    // The drive buttons most, Connect and Disconnect seldom, so that runs get going.
    switch (number(rng, 0, 36)) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: return {"press", drive};
    case 8: case 9: case 10: case 11: return {"release", drive};
    case 12: return {"release-outside", drive};
    case 13: return {"focus-away", {}};
    case 14: case 15: return {"stop", {}};
    case 16: case 17: return {"update", pick(rng, std::array{"front", "back", "length"})};
    case 18: return {"reset", {}};
    case 19: case 20: return {"box", pick(rng, std::array{"sonar", "length", "inch"})};
    case 21: case 22: case 23: return {"limit", pick(rng, limit_texts)};
    case 24: return {"speed", std::to_string(number(rng, 0, 10))};
    case 26: case 27: return {"press", drive};
    case 30: case 31: case 32: return {"key-press", pick(rng, driving_keys)};
    case 33: case 34: return {"key-release", pick(rng, driving_keys)};
    case 35: return {"key-repeat", pick(rng, driving_keys)};
    case 36: return {"focus", pick(rng, focus_targets)};
    case 25: {
        const std::string list = pick(rng, std::array{"motor", "front", "back", "com"});
        // COM2 leads to the brick, COM3 nowhere.
        const int entry = list == "com" ? number(rng, 1, 2) : number(rng, 0, list == "motor" ? 2 : 3);
        return {"list", list + "/" + std::to_string(entry)};
    }
    default: return {"connect", {}};
    }
}

bool apply_action(window_fixture& fixture, const play_step& step)
{
    TForm1& form = fixture.form();
    const std::string& v = step.value;
    if (step.name == "press") {
        const auto [drive, button] = drive_and_mouse(form, v);
        QTest::mousePress(drive, button);
    } else if (step.name == "release") {
        const auto [drive, button] = drive_and_mouse(form, v);
        QTest::mouseRelease(drive, button);
    } else if (step.name == "release-outside") {
        const auto [drive, button] = drive_and_mouse(form, v);
        QTest::mouseRelease(drive, button, {}, QPoint(drive->width() + 20, drive->height() / 2));
    } else if (step.name == "focus-away") {
        focus_elsewhere(form);
    } else if (step.name == "stop") {
        window_fixture::click(form.stop);
    } else if (step.name == "update") {
        window_fixture::click(v == "front" ? form.get_distance_front
                                           : v == "back" ? form.get_distance_back : form.get_length);
    } else if (step.name == "reset") {
        window_fixture::click(form.reset_distance);
    } else if (step.name == "box") {
        window_fixture::click(v == "sonar" ? form.update_sonar : v == "length" ? form.update_length : form.set_inch);
    } else if (step.name == "limit") {
        type_limit(form, v);
    } else if (step.name == "speed") {
        // As the slider's keys or a drag set it.
        form.speed->setValue(std::stoi(v));
    } else if (step.name == "list") {
        const auto slash = v.find('/');
        pick_entry(port_list(form, v.substr(0, slash)), std::stoi(v.substr(slash + 1)));
    } else if (step.name == "connect") {
        window_fixture::click(form.button_con);
    } else if (step.name == "key-press") {
        QWidget* receiver = key_receiver(form);
        // Space only where it drives: on another button it clicks (Connect, Exit).
        if (v != "space" || receiver == form.fwd || receiver == form.rev)
            QTest::keyPress(receiver, key_named(v));
    } else if (step.name == "key-release") {
        QTest::keyRelease(key_receiver(form), key_named(v));
    } else if (step.name == "key-repeat") {
        repeat_key(key_receiver(form), key_named(v));
    } else if (step.name == "focus") {
        QWidget* target = focus_target(form, v);
        if (target->isEnabled())
            target->setFocus(Qt::OtherFocusReason);
    } else if (step.name == "exit") {
        window_fixture::click(form.Button1);
    } else if (step.name == "close") {
        // As the title bar's close button asks it.
        form.close();
    } else {
        return false;
    }
    return true;
}
