// Port changes made under the link's lock, as a drive run may be using the device.
#include "device_ports.h"

void rebind_sensor(ultrasonic_sensor& sensor, int port)
{
    std::lock_guard guard(the_link.lock());
    sensor = ultrasonic_sensor(port, &the_link);
}

void set_motor_port(int port)
{
    std::lock_guard guard(the_link.lock());
    the_motor.set_port(port);
}
