// Device calls of the window and its drive runs that hold the link's lock
// themselves: a port may change on the UI thread while a run builds a
// telegram from it, and the devices do not guard their ports on their own.
#pragma once

#include "remote_state.h"

#include <mutex>

// Rebuilds the sensor object in place for a new port; a drive run may hold a
// pointer to it, so the storage stays the same.
void rebind_sensor(ultrasonic_sensor& sensor, int port);

void set_motor_port(int port);

// A drive run's motor telegram (run or stop), built from a port the UI thread may change.
template <class Operation>
void with_motor(Operation operation)
{
    std::lock_guard guard(the_link.lock());
    operation(the_motor);
}
