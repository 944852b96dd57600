// Helpers for tests of drive runs: scripted sensor readings, the drive
// telegrams the simulated brick received told as named steps, and whether
// the window still has a run working.
#pragma once

#include "mainform.h"
#include "sim_options.h"

#include <QString>
#include <QStringList>

#include <vector>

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

// No run of either kind is working any more.
bool runs_ended(TForm1& form);
