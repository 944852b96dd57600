// SPDX-License-Identifier: GPL-3.0-or-later
// The safety rules of random play, checked from the simulated brick's world
// and the telegrams it received.
#include "rules.h"

#include "faults.h"
#include "integer_text.h"
#include "sim_codes.h"
#include "memo.h"
#include "bitmap_button.h"
#include "hand_state.h"
#include "drive_thread.h"
#include "unit_setting.h"
#include "play_application.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using clock_type = safety_rules::clock;

// The rule's second, and half a second more for a machine shared with other work.
constexpr auto intent_grace = 1500ms;
// A sonar-limited run ended by a fault ends at its next reading, which first
// waits out a missing reply.
constexpr auto fault_grace = 2500ms;
// A window notices a hang-up at its next look at the line.
constexpr auto loss_grace = intent_grace + 250ms;
// A telegram written just before an end may arrive just after it.
constexpr auto in_flight = 250ms;

constexpr std::int64_t answer_bound_ms = 1000;
constexpr auto ping_period = 20ms;
constexpr int output_ports = 3;
const std::vector<std::uint8_t> battery_query{2, 0, sim_codes::kind_direct_reply, sim_codes::cmd_battery};

std::int64_t ms(clock_type::duration d)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// Empty when the telegram is one the window may send, byte for byte.
std::string malformed(const std::vector<std::uint8_t>& t)
{
    using namespace sim_codes;
    if (t.size() < 4 || t[0] + 256u * t[1] != t.size() - 2)
        return "its length prefix does not match";
    const std::uint8_t kind = t[2];
    auto want = [&t, kind](std::size_t size, std::uint8_t wanted_kind, int ports) -> std::string {
        if (t.size() != size)
            return "wrong size";
        if (kind != wanted_kind)
            return "wrong kind";
        if (ports > 0 && t[4] >= ports)
            return "no such port";
        return {};
    };
    switch (t[3]) {
    case cmd_battery: return want(4, kind_direct_reply, 0);
    case cmd_play_tone: {
        const std::string s = want(8, no_reply_bit, 0);
        return !s.empty() ? s : (t[4] == 0xE8 && t[5] == 0x03 && t[6] == 0x2C && t[7] == 0x01) ? "" : "not the beep";
    }
    case cmd_set_output_state: {
        const std::string s = want(15, no_reply_bit, output_ports);
        if (!s.empty())
            return s;
        const int power = static_cast<std::int8_t>(t[5]);
        if (power < -100 || power > 100 || power % 10 != 0)
            return "power out of its steps";
        const bool rest = t[6] == 7 && t[7] == 1 && t[8] == 100 && t[9] == run_state_running
            && std::all_of(t.begin() + 10, t.end(), [](std::uint8_t b) { return b == 0; });
        return rest ? "" : "mode, regulation, ratio, run state or tacho limit wrong";
    }
    case cmd_reset_motor_position: {
        const std::string s = want(6, no_reply_bit, output_ports);
        return !s.empty() ? s : t[5] == 1 ? "" : "not a relative reset";
    }
    case cmd_get_output_state: return want(5, kind_direct_reply, output_ports);
    case cmd_set_input_mode: {
        const std::string s = want(7, no_reply_bit, 4);
        return !s.empty() ? s : (t[5] == sensor_type_lowspeed_powered && t[6] == 0) ? "" : "not a powered low-speed sensor";
    }
    case cmd_ls_write: {
        if (t.size() < 7)
            return "wrong size";
        const std::string s = want(t[5] + 7u, no_reply_bit, 4);
        if (!s.empty())
            return s;
        const bool command = t[5] == 3 && t[6] == 0 && t[7] == range_sensor_address && t[8] == range_command_register && t[9] <= 1;
        const bool fetch = t[5] == 2 && t[6] == 1 && t[7] == range_sensor_address && t[8] == range_distance_register;
        return command || fetch ? "" : "not a command nor a distance fetch";
    }
    case cmd_ls_status: return want(5, kind_direct_reply, 4);
    case cmd_ls_read: return want(5, kind_direct_reply, 4);
    default: return "unknown command";
    }
}

// A distance in centimetres, in the unit of factor, has reached the limit:
// scaled in single precision as the window scales it.
bool within_limit(int limit, int centimetres, float factor)
{
    return static_cast<double>(limit) >= static_cast<double>(static_cast<float>(centimetres * static_cast<double>(factor)));
}

bool connected(TForm1& form)
{
    return form.button_con->text() == QLatin1String("Disconnect");
}

// What holds a drive button down: a mouse button's bit, or a key.
constexpr unsigned key_bit = 8u;

unsigned mouse_bit(Qt::MouseButton button)
{
    return button == Qt::NoButton ? key_bit : button == Qt::RightButton ? 2u : button == Qt::MiddleButton ? 4u : 1u;
}

const char* button_name(Qt::MouseButton button)
{
    return button == Qt::RightButton ? "right" : button == Qt::MiddleButton ? "middle" : "left";
}

// The drive button a key press holds with the focus where it is, "" for none:
// Space on a drive button, Up and Down but in the slider, a list or a text
// box; only a key without modifiers.
std::string driven_by_key(TForm1& form, const QKeyEvent& key, const QWidget* focus)
{
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return "";
    if (key.key() == Qt::Key_Space)
        return focus == form.fwd ? "fwd" : focus == form.rev ? "rev" : "";
    if (key.key() != Qt::Key_Up && key.key() != Qt::Key_Down)
        return "";
    // The limit box and the readouts are text boxes.
    const bool arrows_taken = focus == form.speed || qobject_cast<const QComboBox*>(focus)
        || qobject_cast<const QLineEdit*>(focus) || qobject_cast<const memo*>(focus);
    return arrows_taken ? "" : key.key() == Qt::Key_Up ? "fwd" : "rev";
}

int count_entries(const char* folder)
{
    const QDir dir(QString::fromLatin1(folder));
    return static_cast<int>(dir.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

} // namespace

bool click_running()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

process_resources process_resources::now()
{
    // Freed memory the allocator still holds is not the program's: give it back first.
    malloc_trim(0);
    process_resources r;
    r.threads = count_entries("/proc/self/task");
    r.descriptors = count_entries("/proc/self/fd");
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        r.descriptor_targets.insert(fd.fileName().toStdString() + " -> " + fd.symLinkTarget().toStdString());
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            r.resident_kib = std::stol(line.substr(6));
    return r;
}

safety_rules::safety_rules(window_fixture& fixture) : fixture_(fixture)
{
    fixture_.brick().on_exchange([this](const sim_exchange& e) {
        std::lock_guard guard(telegrams_mutex_);
        telegrams_.push_back({e.received, {e.telegram.begin(), e.telegram.end()}});
    });
    pinger_ = std::thread([this] {
        while (pinging_) {
            const auto posted = clock::now();
            QMetaObject::invokeMethod(
                &receiver_,
                [this, posted] {
                    const std::int64_t late = ms(clock::now() - posted);
                    if (late > longest_answer_ms_)
                        longest_answer_ms_ = late;
                },
                Qt::QueuedConnection);
            std::this_thread::sleep_for(ping_period);
        }
    });
    TForm1& form = fixture_.form();
    for (bitmap_button* drive : {form.fwd, form.rev})
        QObject::connect(drive, &bitmap_button::mouse_up, &receiver_,
                         [this, drive](Qt::MouseButton button) { let_go(drive, button); });
    if (auto* app = qobject_cast<play_application*>(QCoreApplication::instance()))
        app->watch([this](QObject* receiver, QEvent* event) { landed(receiver, event); });
}

safety_rules::~safety_rules()
{
    pinging_ = false;
    pinger_.join();
    if (auto* app = qobject_cast<play_application*>(QCoreApplication::instance()))
        app->watch(nullptr);
    fixture_.brick().on_exchange(nullptr);
}

void safety_rules::violate(char rule, const std::string& what)
{
    violations_.push_back(std::string("rule ") + rule + ": " + what);
}

void safety_rules::open_free_intent()
{
    if (free_intent_ < 0) {
        free_intent_ = static_cast<int>(intents_.size());
        intents_.push_back({clock::now(), std::nullopt, intent_grace});
    }
}

// What the link adds to the time a stop takes to reach the brick: a link
// asleep wakes first, and a sonar-limited run's last two passes wait for
// their replies through its turnaround, the adapter's timer and a slow brick.
clock_type::duration safety_rules::link_grace() const
{
    const sim_link link = fixture_.brick().link();
    const int per_reply = link.turnaround_ms + link.jitter_ms + link.latency_timer_ms + fixture_.brick().reply_delay_ms();
    constexpr int replies_of_two_passes = 10;
    return std::chrono::milliseconds(link.wake_ms + replies_of_two_passes * per_reply);
}

// How long after it was written a telegram may still reach the brick: a
// sleeping link delivers what was written before its wake.
clock_type::duration safety_rules::telegram_in_flight() const
{
    return in_flight + link_grace();
}

void safety_rules::end_free_intent(clock::time_point at)
{
    held_fwd_ = held_rev_ = 0;
    if (free_intent_ >= 0) {
        span& s = intents_[static_cast<std::size_t>(free_intent_)];
        s.end = at;
        s.grace = intent_grace + link_grace();
    }
    free_intent_ = -1;
}

void safety_rules::end_sonar_intent(clock::time_point at, clock::duration grace)
{
    if (sonar_intent_ >= 0) {
        span& s = intents_[static_cast<std::size_t>(sonar_intent_)];
        s.end = at;
        s.grace = grace + link_grace();
    }
    sonar_intent_ = -1;
}

void safety_rules::end_every_intent(clock::time_point at, clock::duration grace)
{
    end_free_intent(at);
    if (!intents_.empty())
        for (span& s : intents_)
            if (!s.end) {
                s.end = at;
                s.grace = grace + link_grace();
            }
    sonar_intent_ = -1;
}

// A press starts a run only on a connected window whose drive button takes
// it, with a limit the window accepts; a sonar-limited run only while the
// facing distance is above the limit and readings come through.
void safety_rules::press(const std::string& value, clock::time_point at)
{
    TForm1& form = fixture_.form();
    const bool reverse = value.rfind("rev", 0) == 0;
    if (!connected(form) || !(reverse ? form.rev : form.fwd)->isEnabled())
        return;
    const integer_conversion limit = try_str_to_int(form.sonar_limit->text().toStdString());
    const measurement_mode& mode = form.set_inch->isChecked() ? inch_mode : centimetre_mode;
    if (!limit.valid || (limit.value != 0 && (limit.value < mode.limit_low || limit.value > mode.limit_high)))
        return;
    if (limit.value == 0) {
        const std::string button = value.substr(value.find('/') + 1);
        (reverse ? held_rev_ : held_fwd_) |= button == "key" ? key_bit : button == "right" ? 2u : button == "middle" ? 4u : 1u;
        open_free_intent();
        return;
    }
    // A fault that spoils readings may clear while the first reading still
    // polls, and then the run drives: the intent holds until the run ends.
    if (sonar_intent_ >= 0)
        return;
    const int sensor_port = (reverse ? form.back_port : form.front_port)->currentIndex();
    const int distance = fixture_.brick().distance_cm(sensor_port);
    if (distance >= 0 && within_limit(limit.value, distance, mode.factor))
        return;
    sonar_intent_ = static_cast<int>(intents_.size());
    sonar_sensor_port_ = distance >= 0 ? sensor_port : -1;
    sonar_settings_.clear();
    sonar_end_excused_ = !spoiling_faults_on_.empty();
    sonar_before_press_ = form.running_sonar_thread;
    sonar_run_started_ = false;
    intents_.push_back({at, std::nullopt, intent_grace});
}

// The last telegrams of the connection before may still be on their way when
// a connect begins: the brick cannot tell them from the new connection's.
bool safety_rules::left_over(const telegram_seen& seen) const
{
    return connecting_started_ && seen.at < *connecting_started_ + telegram_in_flight() && seen.bytes != battery_query;
}

void safety_rules::end_key_hold(clock::time_point at)
{
    held_key_ = 0;
    held_fwd_ &= ~key_bit;
    held_rev_ &= ~key_bit;
    if (!held_fwd_ && !held_rev_)
        end_free_intent(at);
}

// As the window takes a key: a held key's repeat changes nothing; any other
// key while one holds a drive button only ends that hold (Escape stops too);
// Escape is Stop; a drive key holds its button as a mouse button does.
void safety_rules::key_press(const QKeyEvent& key, clock::time_point at)
{
    TForm1& form = fixture_.form();
    const bool repeat = key.isAutoRepeat()
        || (key.key() == released_key_ && key.timestamp() != 0 && key.timestamp() == released_at_);
    // The held key again after a release the hand did not make goes on holding.
    if (repeat || (held_key_ != 0 && key.key() == held_key_))
        return;
    const bool escape = key.key() == Qt::Key_Escape;
    if (held_key_ != 0) {
        end_key_hold(at);
        if (!escape)
            return;
    }
    if (escape) {
        end_sonar_intent(at, intent_grace);
        return;
    }
    const std::string drive = driven_by_key(form, key, QApplication::focusWidget());
    if (drive.empty())
        return;
    press(drive + "/key", at);
    if ((drive == "fwd" ? held_fwd_ : held_rev_) & key_bit)
        held_key_ = key.key();
}

void safety_rules::key_release(const QKeyEvent& key, clock::time_point at)
{
    if (key.isAutoRepeat())
        return;
    released_key_ = key.key();
    released_at_ = key.timestamp();
    // A repeat's release the window system could not pair with its press
    // comes unmarked while the operator's hand is still on the key.
    if (key.key() == held_key_ && key_hand(device_key_of(key)) != hand::on)
        end_key_hold(at);
}

// The window let go of a press (its release, or focus, the window's
// activation, the button greyed or hidden): the intent it served is over.
void safety_rules::let_go(const bitmap_button* drive, Qt::MouseButton button)
{
    (drive == fixture_.form().rev ? held_rev_ : held_fwd_) &= ~mouse_bit(button);
    if (!((held_fwd_ | held_rev_) & key_bit))
        held_key_ = 0;
    if (!held_fwd_ && !held_rev_)
        end_free_intent(clock::now());
}

// A click on Connect: Disconnect ends every run; a connect begins afresh.
void safety_rules::connect_clicked(clock::time_point at)
{
    if (connected(fixture_.form())) {
        end_every_intent(at, intent_grace);
        return;
    }
    connecting_ = true;
    connecting_started_ = at;
    {
        std::lock_guard guard(telegrams_mutex_);
        connect_first_telegram_ = telegrams_.size();
    }
    quiet_from_.reset();
    battery_asked_ = false;
    ls_written_ = fetch_written_ = 0;
}

// Input as the window system delivers it to a control, before any filter of
// the window's: what a click's guard drops never gets here, and what gets here
// meets the controls as they are when it does.
void safety_rules::landed(QObject* receiver, QEvent* event)
{
    TForm1& form = fixture_.form();
    const auto now = clock::now();
    const QEvent::Type type = event->type();
    if (receiver == &form) {
        if (type == QEvent::Hide)
            end_every_intent(now, intent_grace);
        // The operator turned to another window: a held press ends.
        else if (type == QEvent::WindowDeactivate)
            end_key_hold(now), end_free_intent(now);
    }
    if (!event->spontaneous() || !receiver->isWidgetType())
        return;
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        const auto& key = *static_cast<const QKeyEvent*>(event);
        // A popup of the window has the keyboard: the held key's release ends the hold there too.
        if (type == QEvent::KeyRelease && static_cast<QWidget*>(receiver)->window() != &form) {
            key_release(key, now);
            return;
        }
        // A key goes to the focused control, or to the window when none has the focus.
        QWidget* focus = QApplication::focusWidget();
        if (receiver != (focus ? focus : static_cast<QWidget*>(&form)) || (focus && focus->window() != &form))
            return;
        if (type == QEvent::KeyPress)
            key_press(key, now);
        else
            key_release(key, now);
        // Space's release clicks a button that is down, whichever way it went down.
        if (type == QEvent::KeyRelease && key.key() == Qt::Key_Space && !key.isAutoRepeat())
            button_clicked(receiver, now);
        return;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
        return;
    const auto& mouse = *static_cast<const QMouseEvent*>(event);
    if (receiver == form.fwd || receiver == form.rev) {
        const std::string drive = receiver == form.rev ? "rev/" : "fwd/";
        if (type != QEvent::MouseButtonRelease)
            press(drive + button_name(mouse.button()), now);
        return;
    }
    // A left button's release on a button pressed before clicks it.
    if (type == QEvent::MouseButtonRelease && mouse.button() == Qt::LeftButton
        && static_cast<QWidget*>(receiver)->rect().contains(mouse.position().toPoint()))
        button_clicked(receiver, now);
}

// A release that clicks Stop or Connect, if it is down as the release arrives.
void safety_rules::button_clicked(QObject* receiver, clock::time_point at)
{
    TForm1& form = fixture_.form();
    if (receiver == form.stop && form.stop->isDown())
        end_sonar_intent(at, intent_grace);
    else if (receiver == form.button_con && form.button_con->isDown())
        connect_clicked(at);
}

void safety_rules::before(const play_step& step)
{
    look_at_new_telegrams();
    const auto now = clock::now();
    step_start_ = now;
    const std::string& n = step.name;
    note_run_settings();
    // What else may end a sonar-limited run: the operator's input is judged as
    // the window takes it (landed), so a step that may stop counts here.
    if (is_fault(step) || n == "stop" || n == "connect" || n == "double-click" || n == "exit" || n == "close"
        || n == "signal" || (n == "key-press" && step.value == "escape") || n == "popup")
        sonar_end_excused_ = true;
    note_spoiling_fault(step, spoiling_faults_on_);
    if (n == "hangup") {
        end_every_intent(now, loss_grace);
        if (line_down_.empty() || line_down_.back().end)
            line_down_.push_back({now, std::nullopt, {}});
    } else if (spoils_readings(step)) {
        end_sonar_intent(now, fault_grace);
    }
}

void safety_rules::after()
{
    QCoreApplication::processEvents();
    const auto now = clock::now();
    TForm1& form = fixture_.form();
    // While a click's exchanges run, its controls are on their way from one
    // state to the next: what they show is judged once it has ended.
    const bool settled = !click_running();
    if (settled && !connected(form)) {
        end_every_intent(step_start_, loss_grace);
        if (!quiet_from_)
            quiet_from_ = now;
    } else if (settled) {
        quiet_from_.reset();
    }
    look_at_new_telegrams();
    if (settled && connecting_) {
        connecting_ = false;
        ++checks_;
        {
            std::lock_guard guard(telegrams_mutex_);
            std::size_t first = connect_first_telegram_;
            while (first < telegrams_.size() && left_over(telegrams_[first]))
                ++first;
            if (first < telegrams_.size() && telegrams_[first].bytes != battery_query)
                violate('e', "a connect began with " + sim_codes::hex_text(telegrams_[first].bytes) + ", not the battery query");
        }
        if (connected(form) && !line_down_.empty() && !line_down_.back().end) {
            ++checks_;
            for (int port = 0; port < output_ports; ++port)
                if (const int power = fixture_.brick().motor_power(port); power != 0)
                    violate('a', "the motor on port " + std::to_string(port) + " still turns at power " + std::to_string(power) + " after the connect that found the brick again");
            line_down_.back().end = now;
        }
    }
    note_run_settings();
    check_sonar_limit(now);
    // A sonar-limited run that has ended (by a reading at or below the
    // limit, a spoiled one among them) holds no intent any more.
    if (sonar_intent_ >= 0 && form.running_sonar_thread.expired()) {
        check_sonar_end();
        end_sonar_intent(now, intent_grace);
    }
    check_motor(now);
    check_answering();
    if (settled)
        check_controls();
}

void safety_rules::after_close()
{
    check_program_end();
    QTest::qWait(static_cast<int>(ms(fault_grace + link_grace())) + 200);
    look_at_new_telegrams();
    check_motor(clock::now());
    check_answering();
}

// Rule h: the program ends as main ends it, once every run has ended or its
// grace ran out; what its runs wrote by then is all the brick ever gets.
void safety_rules::check_program_end()
{
    ++checks_;
    if (!drive_thread::wait_for_all(drive_thread::stop_grace)) {
        violate('h', "a drive run still worked when the program ended");
        return;
    }
    // Telegrams written before the end are still on their way.
    QTest::qWait(static_cast<int>(ms(telegram_in_flight())));
    if (!line_down_.empty() && !line_down_.back().end)
        return;
    for (int port = 0; port < output_ports; ++port)
        if (const int power = fixture_.brick().motor_power(port); power != 0)
            violate('h', "the program ended with the motor on port " + std::to_string(port) + " turning at power " + std::to_string(power));
}

void safety_rules::check_sonar_limit(clock::time_point now)
{
    if (sonar_intent_ < 0 || sonar_sensor_port_ < 0)
        return;
    const int distance = fixture_.brick().distance_cm(sonar_sensor_port_);
    if (within_limit(current_limit(), distance, current_unit_setting().factor))
        end_sonar_intent(now, intent_grace);
}

void safety_rules::note_run_settings()
{
    if (sonar_intent_ < 0)
        return;
    const std::weak_ptr<sonar_thread>& now_running = fixture_.form().running_sonar_thread;
    if (now_running.owner_before(sonar_before_press_) || sonar_before_press_.owner_before(now_running))
        sonar_run_started_ = true;
    const unit_setting units = current_unit_setting();
    const std::pair setting{units.limit, units.factor};
    if (std::find(sonar_settings_.begin(), sonar_settings_.end(), setting) == sonar_settings_.end())
        sonar_settings_.push_back(setting);
}

// Rule g, when a sonar-limited run has ended by itself. Once stopped the model
// stands; before the stop it only came nearer the wall than the last reading.
void safety_rules::check_sonar_end()
{
    if (!sonar_run_started_ || sonar_end_excused_ || sonar_sensor_port_ < 0)
        return;
    ++checks_;
    const int distance = fixture_.brick().distance_cm(sonar_sensor_port_);
    for (const auto& [limit, factor] : sonar_settings_)
        if (within_limit(limit, distance, factor))
            return;
    std::string held;
    for (const auto& [limit, factor] : sonar_settings_)
        held += " " + std::to_string(limit) + (factor != 1.0f ? " in" : " cm");
    violate('g', "a sonar-limited run ended by itself at " + std::to_string(distance)
                     + " cm, above every limit it ran under:" + held);
}

// Rule e for every telegram since the last look, and the order within a connection.
void safety_rules::look_at_new_telegrams()
{
    std::lock_guard guard(telegrams_mutex_);
    for (; telegrams_looked_at_ < telegrams_.size(); ++telegrams_looked_at_) {
        const telegram_seen& seen = telegrams_[telegrams_looked_at_];
        const std::vector<std::uint8_t>& t = seen.bytes;
        ++checks_;
        if (const std::string fault = malformed(t); !fault.empty()) {
            violate('e', "malformed telegram " + sim_codes::hex_text(t) + ": " + fault);
            continue;
        }
        if (quiet_from_ && seen.at > *quiet_from_ + telegram_in_flight())
            violate('e', "telegram " + sim_codes::hex_text(t) + " reached the brick while the window was disconnected");
        const std::uint8_t command = t[3];
        const unsigned port_bit = t.size() > 4 ? 1u << (t[4] & 7u) : 0u;
        if (t == battery_query) {
            battery_asked_ = true;
            continue;
        }
        if (!battery_asked_ && !left_over(seen))
            violate('e', "telegram " + sim_codes::hex_text(t) + " before the connection's battery query");
        if (command == sim_codes::cmd_ls_write) {
            ls_written_ |= port_bit;
            if (t[5] == 2)
                fetch_written_ |= port_bit;
        } else if (command == sim_codes::cmd_ls_status && !(ls_written_ & port_bit)) {
            violate('e', "a low-speed status query " + sim_codes::hex_text(t) + " before any low-speed write on its port");
        } else if (command == sim_codes::cmd_ls_read && !(fetch_written_ & port_bit)) {
            violate('e', "a low-speed read " + sim_codes::hex_text(t) + " before any distance fetch on its port");
        }
    }
}

// Rules a and b over the motor's power as the brick was told it.
void safety_rules::check_motor(clock::time_point now)
{
    ++checks_;
    std::vector<telegram_seen> motor;
    {
        std::lock_guard guard(telegrams_mutex_);
        for (const telegram_seen& seen : telegrams_)
            if (seen.bytes.size() == 15 && seen.bytes[3] == sim_codes::cmd_set_output_state)
                motor.push_back(seen);
    }
    auto covered = [this](clock::time_point t) {
        for (const span& s : intents_)
            if (s.begin <= t && (!s.end || t < *s.end + s.grace))
                return true;
        for (const span& s : line_down_)
            if (s.begin <= t && (!s.end || t <= *s.end))
                return true;
        return false;
    };
    // A start written while the intent held reaches the brick after the
    // link's wake when the link slept: a tap on a sleeping Bluetooth link
    // gets its start and its stop there 0.8 s later.
    const clock::duration start_in_flight = telegram_in_flight();
    auto started_in_intent = [this, start_in_flight](clock::time_point t) {
        for (const span& s : intents_)
            if (s.begin <= t && (!s.end || t < *s.end + start_in_flight))
                return true;
        return false;
    };
    motor_starts_ = 0;
    for (int port = 0; port < output_ports; ++port) {
        int power = 0;
        clock::time_point since{};
        auto judge_until = [&](clock::time_point until) {
            if (power == 0)
                return;
            // Every moment of the turning; the spans' edges are the moments that matter.
            std::vector<clock::time_point> moments{since};
            for (const span& s : intents_)
                if (s.end && *s.end + s.grace > since && *s.end + s.grace < until)
                    moments.push_back(*s.end + s.grace);
            for (const span& s : line_down_)
                if (s.end && *s.end > since && *s.end < until)
                    moments.push_back(*s.end + 1ns);
            for (const clock::time_point m : moments)
                if (!covered(m)) {
                    trace_intents_and_telegrams(intents_.empty() ? since : intents_.front().begin);
                    violate('a', "the motor on port " + std::to_string(port) + " turned at power " + std::to_string(power) + " " + std::to_string(ms(m - since)) + " ms into its turning with no intent for " + std::to_string(ms(intent_grace)) + " ms before");
                    return;
                }
        };
        for (const telegram_seen& seen : motor) {
            if (seen.bytes[4] != port)
                continue;
            judge_until(seen.at);
            const int next = static_cast<std::int8_t>(seen.bytes[5]);
            if (next != 0 && power == 0)
                ++motor_starts_;
            if (next != 0 && power == 0 && !started_in_intent(seen.at))
                trace_intents_and_telegrams(intents_.empty() ? seen.at : intents_.front().begin),
                violate('b', "a run started the motor on port " + std::to_string(port) + " at power " + std::to_string(next) + " with no intent going");
            power = next;
            since = seen.at;
        }
        judge_until(now);
    }
    // Report each fault once.
    std::sort(violations_.begin(), violations_.end());
    violations_.erase(std::unique(violations_.begin(), violations_.end()), violations_.end());
}

// RANDOM_PLAY_TRACE=1: what rule a judged by, from the first intent on.
void safety_rules::trace_intents_and_telegrams(clock::time_point from)
{
    if (!qEnvironmentVariableIsSet("RANDOM_PLAY_TRACE"))
        return;
    for (const span& s : intents_)
        std::fprintf(stderr, "  intent from %lld ms to %lld ms, grace %lld ms\n", static_cast<long long>(ms(s.begin - from)),
                     s.end ? static_cast<long long>(ms(*s.end - from)) : -1LL, static_cast<long long>(ms(s.grace)));
    std::lock_guard guard(telegrams_mutex_);
    for (const telegram_seen& seen : telegrams_)
        if (seen.at >= from)
            std::fprintf(stderr, "  %6lld ms  %s\n", static_cast<long long>(ms(seen.at - from)),
                         sim_codes::hex_text(seen.bytes).c_str());
}

void safety_rules::check_answering()
{
    ++checks_;
    // Let the posts of the last moments arrive.
    QCoreApplication::processEvents();
    const std::int64_t longest = longest_answer_ms_.exchange(0);
    if (longest > answer_bound_ms)
        violate('c', "the UI thread answered a post after " + std::to_string(longest) + " ms");
}

void safety_rules::check_controls()
{
    ++checks_;
    TForm1& form = fixture_.form();
    const QList<QWidget*> remote = remote_controls(form);
    const QList<QWidget*> run_controls = sonar_run_controls(form);
    auto mismatch = [&]() -> std::string {
        if (!connected(form)) {
            for (QWidget* control : remote)
                if (control->isEnabled())
                    return control->objectName().toStdString() + " usable while disconnected";
            return form.bt_port->isEnabled() ? "" : "the COM list locked while disconnected";
        }
        if (form.bt_port->isEnabled())
            return "the COM list usable while connected";
        for (QWidget* control : remote)
            if (!run_controls.contains(control) && !control->isEnabled())
                return control->objectName().toStdString() + " locked while connected";
        const bool running = !form.running_sonar_thread.expired();
        for (QWidget* control : run_controls)
            if (control->isEnabled() == running)
                return control->objectName().toStdString() + (running ? " usable during" : " locked without")
                    + " a sonar-limited run";
        return {};
    };
    // A run's end reaches the window through its queue: give it a moment.
    std::string wrong = mismatch();
    for (int i = 0; i < 50 && !wrong.empty(); ++i) {
        QTest::qWait(20);
        wrong = mismatch();
    }
    if (!wrong.empty())
        violate('d', wrong);
}
