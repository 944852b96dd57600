// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide state and the device objects the window, its drive runs, the
// readouts and the unit setting share, as one object: main creates it at
// start-up before the window, a window test a fresh one for each test.
#pragma once

#include "brick.h"
#include "drive_motor.h"
#include "link_worker.h"
#include "serial_link.h"
#include "speaker.h"
#include "ultrasonic_sensor.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class memo;

class remote_state {
public:
    float length_factor = 0.025f; // centimetres of travel per block tacho count
    // Read and changed only through unit_setting.h, under settings_lock.
    float unit_factor = 1.0f;           // 1.0 in centimetres, 0.3937 in inches
    int limit_value = 0;                // accepted sonar stop limit in the current unit; 0 = none
    std::string number_format = "%.0f"; // printf format of the distance and length readouts
    std::mutex settings_lock;
    // Shared with a running drive run without the settings lock.
    std::atomic<int> direction = +1;                        // +1 forward, -1 reverse
    std::atomic<ultrasonic_sensor*> active_sensor = nullptr; // the sensor facing the direction of travel
    std::atomic<memo*> active_display = nullptr; // the memo showing the active sensor's distance
    std::atomic<float> last_distance = 0.0f;     // latest distance of a drive run, times unit_factor
    std::atomic<double> last_length = 0.0;       // latest travelled length shown
    // Where a failed open looks for the serial devices present; a test points it at a folder of its own.
    std::string serial_device_directory = "/dev";

    // The link and the devices on it, created in this order.
    serial_link the_link;
    speaker the_speaker{&the_link};
    drive_motor the_motor{0, &the_link};
    ultrasonic_sensor front_sensor;
    ultrasonic_sensor back_sensor;
    brick the_brick{&the_link};
    // The one thread that uses the link and the devices on it; gone first,
    // its end sending every stop, draining them and closing the port.
    link_worker the_worker{the_link};
};

// The state of the process: the one a remote_state_scope installed. Every
// thread of the program reads it; none may run while a scope comes or goes.
remote_state& state();
// Whether a scope installed one that is still there: none once the last scope
// ended with its worker.
bool state_installed();

// Creates a remote_state and makes it state() while the scope lives. main
// holds one for the whole program; a window test one for each test. Create
// and drop it only while no other thread of the program runs (the link
// worker's runs and requests): they read state() without a lock.
class remote_state_scope {
public:
    remote_state_scope();
    ~remote_state_scope();
    remote_state_scope(const remote_state_scope&) = delete;
    remote_state_scope& operator=(const remote_state_scope&) = delete;

    // For a run that did not end in time: the state stays allocated and
    // installed past the scope instead of being freed under it.
    void leave_to_running_threads();

private:
    std::unique_ptr<remote_state> state_;
};
