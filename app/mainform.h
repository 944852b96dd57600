// The main window TForm1 with its controls and handlers, and the process-wide
// state and device objects the window and its drive runs share.
#pragma once

#include "brick.h"
#include "drive_threads.h"
#include "drive_motor.h"
#include "serial_link.h"
#include "speaker.h"
#include "ultrasonic_sensor.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class bitmap_button;
class memo;
namespace Ui {
class TForm1;
}

// Process-wide state, living until the process ends.
extern float length_factor;        // centimetres of travel per block tacho count
extern float unit_factor;          // 1.0 in centimetres, 0.3937 in inches
extern int limit_value;            // accepted sonar stop limit in the current unit; 0 = none
extern std::string number_format;  // printf format of the distance and length readouts
// Shared with a running drive run without the settings lock.
extern std::atomic<int> direction;                    // +1 forward, -1 reverse
extern std::atomic<ultrasonic_sensor*> active_sensor; // the sensor facing the direction of travel
extern std::atomic<memo*> active_display; // the memo showing the active sensor's distance
extern std::atomic<float> last_distance;  // latest distance of a drive run, times unit_factor
extern std::atomic<double> last_length;   // latest travelled length shown
// Guards unit_factor, number_format and limit_value between the window and a drive run.
extern std::mutex settings_lock;

// The link and the devices on it, created in this order at start-up.
extern serial_link the_link;
extern speaker the_speaker;
extern drive_motor the_motor;
extern ultrasonic_sensor front_sensor;
extern ultrasonic_sensor back_sensor;
extern brick the_brick;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QGroupBox* GroupBox1;
    QPushButton* button_con;
    QGroupBox* Motor;
    QGroupBox* Comport;
    QComboBox* motor_port;
    QGroupBox* GroupBox4;
    QComboBox* bt_port;
    QGroupBox* GroupBox2;
    QGroupBox* GroupBox3;
    QComboBox* front_port;
    QComboBox* back_port;
    memo* output;
    QLabel* Image1;
    QGroupBox* GroupBox6;
    QFrame* Panel1;
    QProgressBar* battery_level;
    QPushButton* Button1;
    QCheckBox* update_sonar;
    QCheckBox* update_length;
    QCheckBox* set_inch;
    memo* sonar_limit;
    QGroupBox* GroupBox11;
    QLabel* Label12;
    QLabel* Label13;
    QSlider* speed;
    QGroupBox* GroupBox5;
    bitmap_button* fwd;
    bitmap_button* rev;
    bitmap_button* stop;
    QLabel* StaticText1;
    QGroupBox* length_box;
    QLabel* unit;
    QPushButton* reset_distance;
    memo* show_length;
    QPushButton* get_length;
    QGroupBox* sonar_front_box;
    QLabel* Label4;
    QLabel* Label8;
    memo* distance_front;
    QPushButton* get_distance_front;
    QGroupBox* sonar_back_box;
    QLabel* Label6;
    QLabel* Label10;
    memo* distance_back;
    QPushButton* get_distance_back;
    QGroupBox* GroupBox7;
    QLabel* Label1;
    QLabel* Label2;
    // The newest run of each kind while it works; expired once it has ended.
    std::weak_ptr<sonar_thread> running_sonar_thread;
    std::weak_ptr<free_run_thread> running_free_run_thread;

    // Connection.
    void button_conClick();
    void motor_portChange();
    void front_portChange();
    void back_portChange();
    void Button1Click();

    // Drive runs.
    void fwdMouseDown(Qt::MouseButton button);
    void fwdMouseUp(Qt::MouseButton button);
    void revMouseDown(Qt::MouseButton button);
    void revMouseUp(Qt::MouseButton button);
    void stopClick();
    void FormClose();

    // Readouts and units.
    void get_distance_frontClick();
    void get_distance_backClick();
    void get_lengthClick();
    void reset_distanceClick();
    void set_inchClick();

    // Enables the remote controls when flag is false, disables them when true.
    void lock_remote_controls(bool flag);
    // Checks the limit text; a valid limit becomes limit_value. Refusals show a message box.
    bool validate_sonar_limit();
    // Disables what a sonar-limited run must not see changed while flag is true.
    void lock_for_sonar_run(bool flag);
    // A sonar-limited run has ended: once no other one holds them, its controls
    // come back as far as the connection allows.
    void sonar_run_ended();

    // Applies, in order, what the drive runs handed to the window.
    Q_INVOKABLE void apply_run_changes();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void take_controls();
    void connect_handlers();
    void open_connection();
    void close_connection();
    void show_battery(int millivolts);
    void mirror_drive_controls();
    void start_drive_run(int new_direction);
    void stop_runs_and_close_link();
    bool connected() const;

    std::unique_ptr<Ui::TForm1> ui_;
    drive_runs drive_runs_;
    // Sonar-limited runs started whose end the window has not yet applied.
    int sonar_runs_holding_ = 0;
};

// The main window, the application's single instance.
extern TForm1* Form1;
