// The process-wide state and the device objects, created at start-up before
// the window: the link first, then the devices bound to it.
#include "remote_state.h"

float length_factor = 0.025f;
float unit_factor = 1.0f;
int limit_value = 0;
std::string number_format = "%.0f";
std::mutex settings_lock;
std::atomic<int> direction = +1;
std::atomic<ultrasonic_sensor*> active_sensor = nullptr;
std::atomic<memo*> active_display = nullptr;
std::atomic<float> last_distance = 0.0f;
std::atomic<double> last_length = 0.0;

serial_link the_link;
speaker the_speaker(&the_link);
drive_motor the_motor(0, &the_link);
ultrasonic_sensor front_sensor;
ultrasonic_sensor back_sensor;
brick the_brick(&the_link);
