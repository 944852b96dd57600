// SPDX-License-Identifier: GPL-3.0-or-later
// The operator's actions of random play, through the X server.
#include "actions.h"

#include "bitmap_button.h"
#include "core_load.h"
#include "memo.h"
#include "window_fixture.h"
#include "window_thread.h"
#include "x_input.h"
#include "x_marks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWindow>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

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
// What a double click lands on: Connect most, as its click runs longest.
const std::array double_click_targets{"connect", "connect", "fwd", "rev", "stop", "front"};

// The signals that ask the program to end, as a step names them.
const std::array end_signal_names{"term", "int", "hup", "quit"};

// 0 for a name that is none of them.
int end_signal_named(const std::string& name)
{
    const std::array numbers{SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    for (std::size_t i = 0; i < end_signal_names.size(); ++i)
        if (name == end_signal_names[i])
            return numbers[i];
    return 0;
}

// Whose popup opens: a port list's drop-down or the limit box's context menu.
const std::array popup_owners{"motor", "front-port", "back-port", "com", "limit"};

// How soon and how often the X server repeats a held key: within the holds random play makes.
constexpr int key_repeat_delay_ms = 250;
constexpr int key_repeat_interval_ms = 30;
// A held key's repeats: the hold lasts past the repeat's delay.
constexpr auto repeating_hold = 400ms;
// The longest the window may take to read input (rule c allows a second) or
// to show it took the keyboard; past that the step goes on and the rules judge.
constexpr auto landing_bound = 10s;
constexpr auto activation_bound = 2s;
// A close waits for the click under way, which may wait for a waking line.
constexpr auto closing_bound = 8s;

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
std::pair<std::string, Qt::MouseButton> drive_and_mouse(const std::string& value)
{
    const auto slash = value.find('/');
    return {value.substr(0, slash), mouse_button(slash == std::string::npos ? std::string() : value.substr(slash + 1))};
}

// The control a step names.
QWidget* control(TForm1& form, const std::string& name)
{
    const std::pair<const char*, QWidget*> controls[] = {
        {"fwd", form.fwd}, {"rev", form.rev}, {"stop", form.stop}, {"connect", form.button_con},
        {"exit", form.Button1}, {"front", form.get_distance_front}, {"back", form.get_distance_back},
        {"length", form.get_length}, {"length-update", form.get_length}, {"reset", form.reset_distance},
        {"sonar", form.update_sonar}, {"length-box", form.update_length}, {"inch", form.set_inch},
        {"limit", form.sonar_limit}, {"speed", form.speed}, {"motor", form.motor_port},
        {"front-port", form.front_port}, {"back-port", form.back_port}, {"com", form.bt_port}};
    for (const auto& [control_name, widget] : controls)
        if (name == control_name)
            return widget;
    return form.button_con;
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

// The window system has given the window the keyboard (Qt's own idea of the
// active window may be set without it).
bool has_keyboard(TForm1& form)
{
    return QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == form.windowHandle();
}

// Looks every period; a look that asks the window's thread costs it a turn.
template <class Condition>
bool wait_until(Condition condition, std::chrono::steady_clock::duration bound,
                std::chrono::steady_clock::duration period = 20ms)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(period);
    }
    return true;
}

} // namespace

play_step random_action(std::mt19937& rng)
{
    const std::string drive = std::string(number(rng, 0, 3) == 0 ? "rev/" : "fwd/") + pick(rng, mouse_buttons);
    // Now and then the program ends, by Exit, the window's close or a signal
    // that asks it to end, at any moment: during a run's pass or a click too.
    if (number(rng, 0, 59) == 0) {
        switch (number(rng, 0, 2)) {
        case 0: return {"exit", {}};
        case 1: return {"close", {}};
        default: return {"signal", pick(rng, end_signal_names)};
        }
    }
    // The drive buttons most, Connect and Disconnect seldom, so that runs get going.
    switch (number(rng, 0, 44)) {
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
    // The focus moves often: the arrows drive only outside the lists, the
    // slider and the text boxes, where a port list's keys leave it.
    case 36: case 38: case 39: return {"focus", pick(rng, focus_targets)};
    case 40: return {"key-press", pick(rng, driving_keys)};
    // A drive key held a moment and let go, as one hand movement.
    case 41: case 42: return {"key-hold", std::string(pick(rng, std::array{"up", "down", "space"})) + "/"
                                              + std::to_string(number(rng, 50, 900))};
    case 37: return {"double-click", pick(rng, double_click_targets)};
    // A popup opened by the mouse takes the keyboard a moment, a drive key let go of meanwhile.
    case 43: return {"popup", std::string(pick(rng, popup_owners)) + "/" + pick(rng, driving_keys) + "/"
                                  + std::to_string(number(rng, 50, 600))};
    // Every core busy a moment, the held keys repeating meanwhile.
    case 44: return {"load", std::to_string(number(rng, 200, 1500))};
    case 25: {
        const std::string list = pick(rng, std::array{"motor", "front", "back", "com"});
        // COM2 leads to the brick, COM3 nowhere.
        const int entry = list == "com" ? number(rng, 1, 2) : number(rng, 0, list == "motor" ? 2 : 3);
        return {"list", list + "/" + std::to_string(entry)};
    }
    default: return {"connect", {}};
    }
}

operator_hands::operator_hands(window_fixture& fixture) : fixture_(fixture), x_(std::make_unique<x_input>())
{
    if (!x_->ok())
        return;
    x_->set_key_repeat(key_repeat_delay_ms, key_repeat_interval_ms);
    const unsigned long mark_type = x_->mark_type();
    on_window_thread([&] {
        marks_ = std::make_unique<x_marks>(mark_type);
        window_ = fixture_.form().winId();
    });
    give_window_the_keyboard();
}

operator_hands::~operator_hands()
{
    // Lets go of what is still held.
    x_.reset();
    on_window_thread([&] { marks_.reset(); });
}

bool operator_hands::ok() const
{
    return x_->ok();
}

// As a desktop does when the window opens, or when a dialog of its own or
// another program's window it was left for closes.
void operator_hands::give_window_the_keyboard()
{
    bool wanted = false;
    on_window_thread([&] {
        TForm1& form = fixture_.form();
        wanted = form.isVisible() && !has_keyboard(form) && !QApplication::activeModalWidget();
    });
    if (!wanted)
        return;
    x_->give_focus(window_);
    wait_for_keyboard(true);
}

// Until the window shows it has the keyboard (or has lost it); past the bound
// the step goes on and the rules judge.
void operator_hands::wait_for_keyboard(bool wanted)
{
    wait_until([this, wanted] {
        bool active = !wanted;
        on_window_thread([&] { active = has_keyboard(fixture_.form()); });
        return active == wanted;
    }, activation_bound);
}

void operator_hands::land()
{
    x_->mark(window_, ++serial_);
    wait_until([this] { return marks_->seen() >= serial_; }, landing_bound, 1ms);
}

void operator_hands::click_on(const char* name)
{
    QPoint at;
    on_window_thread([&] {
        const QWidget* widget = control(fixture_.form(), name);
        at = widget->mapToGlobal(widget->rect().center());
    });
    x_->move_to(at);
    x_->press();
    x_->release();
}

void operator_hands::keys(std::initializer_list<int> pressed)
{
    for (const int key : pressed) {
        x_->key_down(Qt::Key(key));
        x_->key_up(Qt::Key(key));
    }
}

// Space only where it drives: on another button it clicks (Connect, Exit).
bool operator_hands::space_drives_here(const std::string& key)
{
    if (key != "space")
        return true;
    bool drives = false;
    on_window_thread([&] {
        const QWidget* focus = QApplication::focusWidget();
        drives = focus == fixture_.form().fwd || focus == fixture_.form().rev;
    });
    return drives;
}

// "motor/up/300": opens the popup, lets go of the key, waits, and closes the
// popup with Escape (which it takes, stopping nothing).
void operator_hands::popup(const std::string& value)
{
    const auto first = value.find('/');
    const auto second = value.find('/', first + 1);
    const std::string owner = value.substr(0, first);
    QPoint at;
    bool enabled = false;
    on_window_thread([&] {
        const QWidget* widget = control(fixture_.form(), owner);
        enabled = widget->isEnabled() && widget->isVisible();
        at = widget->mapToGlobal(widget->rect().center());
    });
    if (!enabled)
        return;
    const Qt::MouseButton button = owner == "limit" ? Qt::RightButton : Qt::LeftButton;
    x_->move_to(at);
    x_->press(button);
    x_->release(button);
    land();
    bool opened = false;
    wait_until([&] {
        on_window_thread([&] { opened = QApplication::activePopupWidget() != nullptr; });
        return opened;
    }, activation_bound);
    x_->key_up(key_named(value.substr(first + 1, second - first - 1)));
    land();
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(value.substr(second + 1))));
    if (opened)
        keys({Qt::Key_Escape});
}

bool operator_hands::window_closed()
{
    bool closed = false;
    on_window_thread([&] { closed = !fixture_.form().isVisible(); });
    return closed;
}

bool operator_hands::apply(const play_step& step)
{
    const std::string& n = step.name;
    const std::string& v = step.value;
    give_window_the_keyboard();
    if (n == "press" || n == "release" || n == "release-outside") {
        const auto [drive, button] = drive_and_mouse(v);
        QPoint at;
        on_window_thread([&, drive = drive] {
            const QWidget* widget = control(fixture_.form(), drive);
            at = widget->mapToGlobal(n == "release-outside" ? QPoint(widget->width() + 20, widget->height() / 2)
                                                            : widget->rect().center());
        });
        x_->move_to(at);
        if (n == "press")
            x_->press(button);
        else
            x_->release(button);
    } else if (n == "focus-away") {
        x_->focus_elsewhere();
        wait_for_keyboard(false);
        give_window_the_keyboard();
    } else if (n == "stop" || n == "reset" || n == "connect" || n == "exit") {
        click_on(n.c_str());
    } else if (n == "update") {
        click_on(v.c_str());
    } else if (n == "box") {
        click_on(v == "length" ? "length-box" : v.c_str());
    } else if (n == "double-click") {
        click_on(v.c_str());
        click_on(v.c_str());
    } else if (n == "limit") {
        // A click puts the caret in the box; the text is selected and typed over.
        click_on("limit");
        x_->key_down(Qt::Key_Control);
        keys({Qt::Key_A});
        x_->key_up(Qt::Key_Control);
        keys({Qt::Key_Backspace});
        x_->type(v);
    } else if (n == "speed" || n == "list") {
        // The slider's keys or the list's, once it has the focus: Home, then
        // Right or Down for each step, each read before the next.
        const auto slash = v.find('/');
        const std::string target = n == "speed" ? "speed" : v.substr(0, slash);
        const int steps = std::stoi(n == "speed" ? v : v.substr(slash + 1));
        bool focused = false;
        on_window_thread([&] {
            QWidget* widget = control(fixture_.form(), target == "front" || target == "back" ? target + "-port" : target);
            widget->setFocus(Qt::TabFocusReason);
            focused = QApplication::focusWidget() == widget;
        });
        if (focused) {
            keys({Qt::Key_Home});
            for (int i = 0; i < steps; ++i) {
                land();
                keys({n == "speed" ? Qt::Key_Right : Qt::Key_Down});
            }
        }
    } else if (n == "key-press") {
        if (space_drives_here(v))
            x_->key_down(key_named(v));
    } else if (n == "key-release") {
        x_->key_up(key_named(v));
    } else if (n == "key-hold") {
        const auto slash = v.find('/');
        const std::string key = v.substr(0, slash);
        if (space_drives_here(key)) {
            x_->key_down(key_named(key));
            land();
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(v.substr(slash + 1))));
            x_->key_up(key_named(key));
        }
    } else if (n == "key-repeat") {
        // A key held down meanwhile is repeated by the server.
        std::this_thread::sleep_for(repeating_hold);
    } else if (n == "focus") {
        on_window_thread([&] {
            QWidget* target = control(fixture_.form(), v == "front" ? "front-port" : v);
            if (target->isEnabled())
                target->setFocus(Qt::TabFocusReason);
        });
    } else if (n == "popup") {
        popup(v);
    } else if (n == "load") {
        const core_load load(std::chrono::milliseconds(std::stoi(v)) + 1s);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(v)));
    } else if (n == "close") {
        x_->ask_to_close(window_);
    } else if (n == "signal") {
        // From outside, as a logout, kill or the terminal sends it: to the process, not a thread.
        const int number = end_signal_named(v);
        if (number == 0) {
            std::fprintf(stderr, "random play: no signal named \"%s\" (term, int, hup, quit)\n", v.c_str());
            return false;
        }
        ::kill(::getpid(), number);
    } else {
        return false;
    }
    land();
    // A close waits for the click under way; a dropped Exit closes nothing.
    if (n == "exit" || n == "close" || n == "signal")
        wait_until([this] { return window_closed(); }, closing_bound);
    return true;
}
