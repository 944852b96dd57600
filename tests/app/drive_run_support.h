// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for tests of drive runs: scripted sensor readings, the drive
// telegrams the simulated brick received told as named steps, the limit and
// unit set as a test needs them, and what the window shows of its runs.
#pragma once

#include "run_steps.h"
#include "sim_options.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <chrono>
#include <vector>

class QWidget;
class memo;

// The motor's stop telegram on port A, as window_fixture::telegrams() shows it.
extern const QString stop_telegram;

// Connect's initialise takes three readings from each sensor before a run sees any.
std::vector<int> after_initialise(std::vector<int> readings);
// Options whose front and back sensors give these readings once connected.
sim_options scripted(std::vector<int> front, std::vector<int> back = {60});
// Replies that take a while, as on a real line, so the window shows each
// reading of a run before the next one replaces it.
sim_options paced(sim_options options);

// The drive telegrams in order, each named: "run 46" (power byte), "stop",
// "measure 00" (a single measurement on that port), "length".
QStringList drive_story(const QStringList& telegrams);
// Motor telegrams only.
QStringList motor_story(const QStringList& telegrams);

void set_limit(TForm1& form, const QString& text);
// Checks the Inch box and runs its handler, also on a disconnected window.
void set_inch_mode(TForm1& form);
// Every text the memo shows from now on, in order; lives as long as the memo.
const QStringList* record_texts(memo* display);

// No run of either kind is working any more.
bool runs_ended(TForm1& form);
// Waits up to timeout_ms until no run works; false if one still does.
[[nodiscard]] bool runs_end(TForm1& form, int timeout_ms);
// Waits up to timeout_ms until the sonar-limited run has ended and the
// connected window has the drive buttons back.
[[nodiscard]] bool sonar_run_over(TForm1& form, int timeout_ms);

// Gives the window the keyboard, with focus on the widget.
[[nodiscard]] bool focus_on(TForm1& form, QWidget* widget);
// Connects for a quiet free run (both Update boxes unchecked), then gives the
// window the keyboard with focus on the widget.
[[nodiscard]] bool connect_for_keys(window_fixture& fixture, QWidget* focus);

// The controls sonar_run_controls names (window_fixture.h) are locked or not, and what a run leaves usable is usable.
void check_sonar_run_lock(TForm1& form, bool locked);

// Keeps the link worker busy that long with a request of a click's rank, as a
// click's exchanges with a slow brick do; returns at once.
void occupy_the_link_worker(std::chrono::milliseconds busy);

Q_DECLARE_METATYPE(sim_options)
