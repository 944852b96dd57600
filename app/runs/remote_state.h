// The process-wide state and the device objects the window, its drive runs, the
// readouts and the unit setting share. They are created before the window and
// live until the process ends.
#pragma once

#include "brick.h"
#include "drive_motor.h"
#include "serial_link.h"
#include "speaker.h"
#include "ultrasonic_sensor.h"

#include <atomic>
#include <mutex>
#include <string>

class memo;

extern float length_factor;        // centimetres of travel per block tacho count
// Read and changed only through unit_setting.h, under settings_lock.
extern float unit_factor;          // 1.0 in centimetres, 0.3937 in inches
extern int limit_value;            // accepted sonar stop limit in the current unit; 0 = none
extern std::string number_format;  // printf format of the distance and length readouts
extern std::mutex settings_lock;
// Shared with a running drive run without the settings lock.
extern std::atomic<int> direction;                    // +1 forward, -1 reverse
extern std::atomic<ultrasonic_sensor*> active_sensor; // the sensor facing the direction of travel
extern std::atomic<memo*> active_display; // the memo showing the active sensor's distance
extern std::atomic<float> last_distance;  // latest distance of a drive run, times unit_factor
extern std::atomic<double> last_length;   // latest travelled length shown

// The link and the devices on it, created in this order at start-up.
extern serial_link the_link;
extern speaker the_speaker;
extern drive_motor the_motor;
extern ultrasonic_sensor front_sensor;
extern ultrasonic_sensor back_sensor;
extern brick the_brick;
