// SPDX-License-Identifier: GPL-3.0-or-later
// The table of device telegrams: what each operation must put on the line.
#include "telegram_cases.h"

#include "brick.h"
#include "drive_motor.h"
#include "speaker.h"
#include "stop_behind_count.h"
#include "ultrasonic_sensor.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// In these arrays the first two bytes hold the length, low byte first, and count everything behind
// them: 0x08 here stands before eight more bytes. The third byte is 0x80 when no reply is wanted
// and 0x00 when one is, the fourth is the command code, and the fifth is the port counted from 0,
// so port 1 and motor A are both 0x00.
const bytes command_single = {0x08, 0x00, 0x80, 0x0F, 0x00, 0x03, 0x00, 0x02, 0x41, 0x01};
const bytes ask_distance = {0x07, 0x00, 0x80, 0x0F, 0x00, 0x02, 0x01, 0x02, 0x42};
const bytes status_port_1 = {0x03, 0x00, 0x00, 0x0E, 0x00};
const bytes ls_read_port_1 = {0x03, 0x00, 0x00, 0x10, 0x00};
// One status query follows each write because a ready answer ends the polling. A busy answer would
// add another 0x0E telegram, and the list would no longer match.
const telegram_bytes_list distance_on_port_1 = {command_single, status_port_1, ask_distance, status_port_1,
                                                ls_read_port_1};
const bytes output_state_on_A = {0x03, 0x00, 0x00, 0x06, 0x00};
// A stop is a run with power 0: run(-70) on the same motor differs only in the sixth byte, 0xBA,
// since 256 - 70 = 186.
const bytes stop_on_A = {0x0D, 0x00, 0x80, 0x04, 0x00, 0x00, 0x07, 0x01, 0x64, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00};

// A reading with the motor's count riding on it, as a run with the length
// live takes it; the stop, when asked for, right behind the count's query.
void distance_with_position_riding(serial_link* l, bool stop)
{
    // Both callbacks capture this one motor, so the object that sends the query also takes its
    // reply.
    drive_motor motor(0, l);
    int distance = 0;
    ultrasonic_sensor(0, l).fetch_distance(distance, {[&] { motor.ask_output_state_behind(); },
                                                      [&](std::optional<int>) {
                                                          // The stop goes out before take_position() reads the
                                                          // count's reply. The bytes would be the same the
                                                          // other way round, so this table pins the order of
                                                          // the telegrams but not that the stop doesn't wait.
                                                          if (stop)
                                                              motor.stop();
                                                          motor.take_position();
                                                      }});
}

telegram_bytes_list distance_then(telegram_bytes_list after)
{
    telegram_bytes_list t = distance_on_port_1;
    t.insert(t.end(), after.begin(), after.end());
    return t;
}

telegram_bytes_list initialise_on_port_1()
{
    // Seventeen telegrams in all: the input mode, three readings of five telegrams each, and a
    // last write that differs from command_single only in its final byte, 0x00 for 0x01.
    telegram_bytes_list t = {{0x05, 0x00, 0x80, 0x05, 0x00, 0x0B, 0x00}};
    for (int i = 0; i < 3; ++i)
        t.insert(t.end(), distance_on_port_1.begin(), distance_on_port_1.end());
    t.push_back({0x08, 0x00, 0x80, 0x0F, 0x00, 0x03, 0x00, 0x02, 0x41, 0x00});
    return t;
}

} // namespace

// The table is built on each call from the constants above, which are set up at run time, so a
// call from another file's static initialiser could find them still empty. Each name becomes part
// of a test's name and must stay unique.
std::vector<telegram_case> device_telegram_cases()
{
    return {
        {"run_minus_70_on_A", [](serial_link* l) { drive_motor(0, l).run(-70); },
         {{0x0D, 0x00, 0x80, 0x04, 0x00, 0xBA, 0x07, 0x01, 0x64, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}}},
        {"stop_on_C", [](serial_link* l) { drive_motor(2, l).stop(); },
         {{0x0D, 0x00, 0x80, 0x04, 0x02, 0x00, 0x07, 0x01, 0x64, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}}},
        {"output_state_with_tacho_limit",
         [](serial_link* l) { drive_motor(1, l).set_output_state(100, 1, 0, -50, 0x10, 0x01020304); },
         {{0x0D, 0x00, 0x80, 0x04, 0x01, 0x64, 0x01, 0x00, 0xCE, 0x10, 0x04, 0x03, 0x02, 0x01, 0x00}}},
        {"beep_300", [](serial_link* l) { speaker(l).beep(300); }, {{0x06, 0x00, 0x80, 0x03, 0xE8, 0x03, 0x2C, 0x01}}},
        {"reset_counter_on_B", [](serial_link* l) { drive_motor(1, l).reset_counter(); },
         {{0x04, 0x00, 0x80, 0x0A, 0x01, 0x01}}},
        {"position_on_B", [](serial_link* l) { drive_motor(1, l).position(); }, {{0x03, 0x00, 0x00, 0x06, 0x01}}},
        {"position_then_stop_on_B",
         [](serial_link* l) {
             // position_then_stop() takes a non-const reference, so a temporary motor, as in the
             // other rows, would not compile.
             drive_motor motor(1, l);
             position_then_stop(motor);
         },
         {{0x03, 0x00, 0x00, 0x06, 0x01},
          {0x0D, 0x00, 0x80, 0x04, 0x01, 0x00, 0x07, 0x01, 0x64, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}}},
        {"battery", [](serial_link* l) { brick(l).battery_millivolts(); }, {{0x02, 0x00, 0x00, 0x0B}}},
        {"input_mode_on_port_4", [](serial_link* l) { lowspeed_sensor(3, l).set_input_mode(0x0B); },
         {{0x05, 0x00, 0x80, 0x05, 0x03, 0x0B, 0x00}}},
        {"read_distance_on_port_2", [](serial_link* l) { ultrasonic_sensor(1, l).read_distance(); },
         {{0x08, 0x00, 0x80, 0x0F, 0x01, 0x03, 0x00, 0x02, 0x41, 0x01},
          {0x03, 0x00, 0x00, 0x0E, 0x01},
          {0x07, 0x00, 0x80, 0x0F, 0x01, 0x02, 0x01, 0x02, 0x42},
          {0x03, 0x00, 0x00, 0x0E, 0x01},
          {0x03, 0x00, 0x00, 0x10, 0x01}}},
        {"read_distance_on_port_1", [](serial_link* l) { ultrasonic_sensor(0, l).read_distance(); },
         distance_on_port_1},
        {"initialise_on_port_1", [](serial_link* l) { ultrasonic_sensor(0, l).initialise(); }, initialise_on_port_1()},
        {"distance_with_the_position_riding", [](serial_link* l) { distance_with_position_riding(l, false); },
         distance_then({output_state_on_A})},
        {"distance_with_the_position_and_the_stop_riding",
         [](serial_link* l) { distance_with_position_riding(l, true); }, distance_then({output_state_on_A, stop_on_A})},
    };
}
