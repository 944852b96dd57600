// SPDX-License-Identifier: GPL-3.0-or-later
// The link's live controls: a preset (wire, bluetooth, usb), the line rate
// and each knob of the link (turnaround, jitter, sleep, wake, the adapter's
// latency timer), switched while the brick serves. Standard widgets, each
// named, so a screen reader and a test reach them.
#pragma once

#include "sim_brick.h"
#include "sim_snapshot.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

class link_controls : public QWidget {
    Q_OBJECT

public:
    using sender = std::function<void(std::function<void(sim_brick&)>)>;

    // Every change goes to the brick through send, which never waits on the server.
    explicit link_controls(sender send, QWidget* parent = nullptr);

    // Shows the link as the brick has it, except a control being edited.
    void show_link(const sim_options& o);

private:
    void choose_line_rate(int baud);
    void choose_preset(int index);
    // The link as the knobs show it now.
    sim_link link_shown() const;
    void show_knobs(const sim_link& l);

    sender send_;
    QComboBox* preset_ = nullptr;
    QComboBox* line_rate_ = nullptr;
    QSpinBox* turnaround_ = nullptr;
    QSpinBox* jitter_ = nullptr;
    QDoubleSpinBox* sleep_after_ = nullptr;
    QSpinBox* wake_ = nullptr;
    QSpinBox* latency_timer_ = nullptr;
    QSpinBox* measure_ = nullptr;
};
