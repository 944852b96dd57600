// SPDX-License-Identifier: GPL-3.0-or-later
// The live controls of the simulated brick: each wall's distance, the
// battery, the link (its preset, line rate and knobs), and every fault it
// can play, switched while it serves, on three pages. Standard widgets, each
// named, so a screen reader and a test reach them. They show the brick as it is, except while being edited.
#pragma once

#include "sim_server.h"
#include "sim_snapshot.h"

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class link_controls;

class live_controls : public QWidget {
    Q_OBJECT

public:
    live_controls(sim_server& server, QWidget* parent = nullptr);

    void show_world(const sim_snapshot& s);
    // Sends a change to the brick (never waiting on the server).
    void change(std::function<void(sim_brick&)> f);

private:
    void add_world_controls(QGridLayout* grid);
    void add_fault_controls(QGridLayout* grid);
    // A check box with a byte count beside it: checked sends the count, clear sends off.
    void connect_count(QCheckBox* box, QSpinBox* count, std::function<void(sim_brick&, int)> set, int off);

    sim_server& server_;
    // Until a snapshot shows the last change done, the controls keep what the user set.
    std::uint64_t last_change_ = 0;

    QLabel* line_ = nullptr;
    QDoubleSpinBox* front_wall_ = nullptr;
    QDoubleSpinBox* back_wall_ = nullptr;
    QSpinBox* battery_ = nullptr;
    link_controls* link_ = nullptr;
    QCheckBox* mute_ = nullptr;
    QCheckBox* busy_ = nullptr;
    QCheckBox* cut_ = nullptr;
    QSpinBox* cut_bytes_ = nullptr;
    QCheckBox* noise_ = nullptr;
    QSpinBox* noise_bytes_ = nullptr;
    QCheckBox* hung_up_ = nullptr;
    QPushButton* hang_up_and_come_back_ = nullptr;
};
