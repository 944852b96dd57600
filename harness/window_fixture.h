// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixture for the main window: a fresh process-wide state and Form1
// whose COM port leads to a simulated brick on a pseudo-terminal, and helpers
// to drive it through its real widgets.
#pragma once

#include "mainform.h"
#include "fixture_server.h"
#include "remote_state.h"
#include "sim_options.h"

#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractButton;

// What a modal message box showed before answer_message_box pressed its OK.
struct message_box_seen {
    bool answered = false;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Waits (in the event loop, for up to timeout_ms) for the next modal message
// box, notes what it shows and presses its OK button. Call it before the
// action that opens the box; look at the result after that action returns.
std::shared_ptr<const message_box_seen> answer_message_box(int timeout_ms = 10000);

// While it lives, answers every modal message box that opens, one after the
// other, and notes what each showed.
class message_box_answerer {
public:
    message_box_answerer();
    const QList<message_box_seen>& seen() const { return seen_; }

private:
    QTimer timer_;
    QList<message_box_seen> seen_;
};

// Telegrams as window_fixture::telegrams() tells them: hex bytes, length prefix included.
QStringList telegram_texts(const std::vector<std::vector<std::uint8_t>>& telegrams);

// The controls lock_remote_controls switches, in its order.
QList<QWidget*> remote_controls(TForm1& form);
// The controls lock_for_sonar_run switches, in its order.
QList<QWidget*> sonar_run_controls(TForm1& form);

class window_fixture {
public:
    // The brick is published as COM<com_number>, which the window selects;
    // the name follows the brick's line when it hangs up and comes back.
    explicit window_fixture(sim_options options = {}, int com_number = 2);
    ~window_fixture();
    window_fixture(const window_fixture&) = delete;
    window_fixture& operator=(const window_fixture&) = delete;

    TForm1& form() { return *Form1; }
    fixture_brick& brick() { return server_.brick(); }
    // The line the brick is served on: it can hang up and come back under the
    // same COM name.
    fixture_server& server() { return server_; }

    // Makes COM<com_number> lead to device; a device that does not exist
    // gives a port that cannot be opened. One file per platform
    // (window_fixture_ports.cpp).
    void publish_port(int com_number, const std::string& device);
    void select_port(int com_number);

    // A mouse click in the middle of the button, as the operator makes it;
    // returns once the steps it set going are over.
    static void click(QAbstractButton* button);
    // Waits until no click of the window has steps under way (a handler
    // called, a port picked, a click made through X).
    static void wait_for_clicks();
    // Work on the link worker's thread, which alone uses the link and its
    // devices; waits for it.
    static void on_the_link_worker(const std::function<void()>& work);
    // Selects the brick's COM port and clicks Connect (or Disconnect).
    void click_connect();
    // Closes the window and opens a new one on the same brick and config
    // folder, as the program's next start does.
    void reopen_window() { reopen_window(memory()); }
    void reopen_window(connection_memory memory);
    // The connection remembered in the fixture's own config folder, so each
    // test starts with nothing remembered whatever an earlier one saved.
    connection_memory memory() const;
    QString config_folder() const { return config_.path(); }

    // Telegrams the brick received since the last clear, each as hex bytes
    // ("02 00 00 0B"), length prefix included. Both wait until the line has
    // been quiet a while, as a telegram without reply may still be on its way.
    QStringList telegrams();
    void clear_telegrams();

private:
    void wait_until_quiet();
    void open_window(connection_memory memory);
    // Leaves no run and no open link behind the window.
    void close_window();

    // First in, last out: the state outlives the window and every drive run.
    remote_state_scope state_;
    QTemporaryDir config_;
    QByteArray old_config_;
    // The owed stops' folder, also the test's own: no test sees another's stops.
    QByteArray old_state_;
    fixture_server server_;
    int com_number_;
};
