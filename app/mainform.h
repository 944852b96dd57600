// SPDX-License-Identifier: GPL-3.0-or-later
// The main window TForm1 with its controls and handlers.
#pragma once

#include "click_steps.h"
#include "click_input_guard.h"
#include "connection_memory.h"
#include "drive_runs.h"
#include "reading_report.h"
#include "remote_state.h"
#include "shown_readouts.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <list>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;
class QAction;
class bitmap_button;
class chart_window;
class memo;
class status_hint;
class reading_log;
class reading_recorder;
class readout_freshness;
struct integer_conversion;
struct limit_check;
namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // The connection's lists start as last remembered, unless memory is not in use.
    explicit TForm1(QWidget* parent = nullptr, connection_memory memory = connection_memory{});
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
    // Closes the window for a request to end (a signal, the session's end):
    // no message box asks or tells anything on the way.
    void close_without_asking();

    // Readouts and units.
    void get_distance_frontClick();
    void get_distance_backClick();
    void get_lengthClick();
    void reset_distanceClick();
    void set_inchClick();

    // True from a click on a handler that exchanges telegrams until its steps are over.
    bool click_pending() const { return clicks_under_way_ > 0; }

    // Enables the remote controls when flag is false, disables them when true.
    void lock_remote_controls(bool flag);
    // Checks the limit text; a valid limit becomes limit_value. Refusals show a message box.
    bool validate_sonar_limit();
    // True when the limit text was an integer the unit's bounds took; otherwise
    // false after the message box telling why. Called with no lock held.
    bool limit_taken(const integer_conversion& limit, const limit_check& check);
    // Disables what a sonar-limited run must not see changed while flag is true.
    void lock_for_sonar_run(bool flag);

    // Readings over time: the chart window, a recording to a file.
    // What the command line asked for: the chart, a recording already opened.
    void start_as_asked(bool chart, std::shared_ptr<reading_recorder> recording);
    void show_chart();
    chart_window* chart() const;
    // Asks for a file (an existing one only after a confirmation) and records to it.
    void record_readingsClick();
    // Records every reading to path from now on; false after a message box
    // telling why it cannot.
    bool record_to(const QString& path);
    void stop_recording();
    bool recording() const { return recorder_ != nullptr; }
    QAction* chart_action;
    QAction* record_action;
    QAction* stop_recording_action;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Begun by each handler that exchanges telegrams: its steps' exchanges are
    // served by the link worker while the window goes on painting and drops the
    // operator's presses, clicks and keys but for Stop, Escape and Exit. Until
    // the last click's chain ends, the runs' changes, the link watch's timer
    // and the window's going wait, so nothing comes between a handler's steps;
    // a close ends the runs at once all the same.
    class click : public click_steps {
    public:
        // A stop's click (Stop with no run to end) goes before every other.
        click(TForm1& form, link_worker::rank priority);
        ~click();
        click(const click&) = delete;
        click& operator=(const click&) = delete;

    private:
        TForm1& form_;
        click_input_guard input_guard_;
    };
    // A new click, which the window keeps until its chain ends.
    click& begin_click(link_worker::rank priority = link_worker::rank::click);

    void take_controls();
    void show_pictures();
    void connect_handlers();
    void connect_port_list(QComboBox* list, void (TForm1::*handler)());
    void open_connection();
    // Connect's last step, once the sensors are set up.
    void connected_as_chosen();
    connection_lists connection_choices() const;
    void close_connection();
    // The brick's line went away while connected.
    void connection_lost();
    // Disconnect's steps, ending with status in the status memo; later steps
    // may follow on the click returned.
    click& go_disconnected(const QString& status);
    // Looks for a hang-up of the line while connected, without sending anything.
    void watch_link();
    // The timer's look, left out while a click exchanges: its own exchanges meet a hang-up.
    void link_watch_tick();
    void show_battery(int millivolts);
    // Looks at the stops the brick has not confirmed: the status memo's
    // tooltip and standard error tell of them, and a thread sends them again.
    void review_stops();
    // Before an Exit: tells the operator which motor may still be turning.
    void tell_of_unconfirmed_stops();
    void mirror_drive_controls();
    void start_drive_run(int new_direction);
    void stop_runs_and_close_link(click& exchanges);
    bool connected() const;
    // A sonar-limited run has ended: once no other one holds them, its controls
    // come back as far as the connection allows.
    void sonar_run_ended();
    // An Update button's reading of sensor, shown in display and reported there.
    void update_distance(ultrasonic_sensor& sensor, memo* display, reading_value reading_report::*reported);
    // Every distance and length on show, written again in the unit now in force.
    void rewrite_readouts();
    void report_reading(reading_report report);
    void add_reading_actions();
    void record_with(std::shared_ptr<reading_recorder> recording);
    // A recording that could not write a row ends, with a message box.
    void watch_recording();

    // How long a click waits for the brick's replies in all, once the line is
    // awake (a waking line's first reply does not count): the rest are given
    // up on, as after a missing one. The window goes on painting meanwhile,
    // but drops the operator's input, so a slow or busy brick gets no longer
    // than a whole connect takes over a Bluetooth link that answers.
    static constexpr std::chrono::milliseconds click_wait_budget{2000};

    std::unique_ptr<Ui::TForm1> ui_;
    // The status box's hint: why a port did not open, stops in doubt, the last answer.
    std::unique_ptr<status_hint> status_hint_;
    connection_memory memory_;
    // Every reading the window and its runs take, and who watches them.
    const std::shared_ptr<reading_log> readings_;
    const std::shared_ptr<readout_freshness> freshness_;
    shown_readouts shown_;
    std::shared_ptr<reading_recorder> recorder_;
    QPointer<chart_window> chart_;
    std::unique_ptr<drive_runs> drive_runs_;
    // Calls watch_link while connected.
    QTimer* link_watch_ = nullptr;
    // Sonar-limited runs started whose end the window has not yet applied.
    int sonar_runs_holding_ = 0;
    // Clicks whose chains are under way, and a close that waits for their end.
    std::list<std::unique_ptr<click>> clicks_;
    int clicks_under_way_ = 0;
    bool close_after_click_ = false;
    bool closing_without_asking_ = false;
    // From a close during a click on: the click's waits give way to the runs' stops.
    std::optional<link_worker::give_way_scope> closing_;
};

// The main window, the application's single instance.
extern TForm1* Form1;
