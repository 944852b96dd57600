// SPDX-License-Identifier: GPL-3.0-or-later
// A preset sets every knob at once; a knob changed by hand leaves the link
// as "own", which the preset list then shows.
#include "link_controls.h"

#include "control_helpers.h"
#include "link_presets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

// Builds the link's controls and keeps them in step with the brick in both directions. A change
// made by the user leaves through send_ as a function to run on the brick, and show_link puts the
// brick's options back on the controls with their signals blocked, so showing a value does not
// send it again. The turnaround, jitter, sleep, wake and latency knobs travel together as one
// sim_link, while line rate and measuring time each go by themselves. Choosing a preset changes
// the brick and the controls together.
constexpr int offered_rates[] = {0, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

QString rate_text(int baud)
{
    return baud ? QString("%1 baud").arg(baud) : QString("instant");
}

QSpinBox* ms_box(const char* object_name, const QString& accessible, int high, const QString& tip)
{
    auto* box = named(new QSpinBox, object_name, accessible);
    box->setRange(0, high);
    box->setSuffix(" ms");
    box->setKeyboardTracking(false); // a typed value counts once it is entered
    // Wide enough for the largest value with its suffix, such as "10000 ms", plus a fixed margin.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QString::number(high) + " ms") + 36);
    box->setToolTip(tip);
    return box;
}

} // namespace

link_controls::link_controls(sender send, QWidget* parent) : QWidget(parent), send_(std::move(send))
{
    preset_ = named(new QComboBox, "link_preset", "Link");
    for (const link_preset& p : link_presets()) {
        // The name is stored as item data too: choose_preset reads it back to find the preset, and
        // show_link finds the entry by it.
        preset_->addItem(p.name, QString(p.name));
        preset_->setItemData(preset_->count() - 1, QString(p.about), Qt::ToolTipRole);
    }
    preset_->addItem("own", QString());
    preset_->setItemData(preset_->count() - 1, QString("the knobs as set by hand"), Qt::ToolTipRole);
    preset_->setToolTip("Sets the line rate and every knob as that link gives them.");
    line_rate_ = named(new QComboBox, "line_rate", "Line rate");
    for (int baud : offered_rates)
        line_rate_->addItem(rate_text(baud), baud);
    line_rate_->setToolTip("Each reply leaves after the wire time of its telegram and itself, 10 bits a byte.");
    turnaround_ = ms_box("turnaround", "Turnaround", 10000, "The link changes direction this long before each reply.");
    jitter_ = ms_box("jitter", "Jitter", 10000, "Each turnaround varies by up to this much either way.");
    jitter_->setPrefix("± ");
    sleep_after_ = named(new QDoubleSpinBox, "sleep_after", "Sleep after");
    sleep_after_->setRange(0, 3600);
    sleep_after_->setDecimals(1);
    sleep_after_->setSingleStep(0.5);
    sleep_after_->setSuffix(" s");
    // Qt shows this text in place of the minimum, so 0 s reads "never"; "off" and "at once" below
    // work the same way.
    sleep_after_->setSpecialValueText("never");
    sleep_after_->setKeyboardTracking(false);
    sleep_after_->setToolTip("After this long without a byte either way the link sleeps.");
    wake_ = ms_box("wake", "Wake", 60000, "A sleeping link holds the first telegram this long on its way.");
    latency_timer_ = ms_box("latency_timer", "Latency timer", 255,
                            "As a USB adapter: replies reach the PC in chunks, one every this many milliseconds.");
    latency_timer_->setSpecialValueText("off");
    // The sensor's, not the link's, but the real links come with it (see link_presets.cpp).
    measure_ = ms_box("measure", "Measuring", 10000,
                      "A sensor's single measurement takes this long; status polls meanwhile answer busy.");
    measure_->setSpecialValueText("at once");

    // Three columns, each name over its control: narrow enough to leave the
    // log its width in a low strip.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(0);
    grid->setHorizontalSpacing(6);
    const struct {
        const char* text;
        QWidget* control;
        int row, column;
    } cells[] = {
        {"Lin&k", preset_, 0, 0},       {"&Line rate", line_rate_, 0, 1}, {"Latency &timer", latency_timer_, 0, 2},
        {"&Turnaround", turnaround_, 1, 0}, {"&Jitter", jitter_, 1, 1}, {"&Measuring", measure_, 1, 2},
        {"&Sleep after", sleep_after_, 2, 0}, {"&Wake", wake_, 2, 1},
    };
    for (const auto& c : cells) {
        auto* label = new QLabel(c.text);
        // The buddy makes the letter after & in the label move the focus to the control.
        label->setBuddy(c.control);
        // Each cell takes two grid rows: for row 1 the label sits in grid row 2 and its control in
        // grid row 3.
        grid->addWidget(label, 2 * c.row, c.column);
        grid->addWidget(c.control, 2 * c.row + 1, c.column);
    }
    // The cells fill grid rows 0 to 5; row 6 takes the spare height and keeps them at the top.
    grid->setRowStretch(6, 1);

    // Connected after the controls are filled, so setting them up sends nothing. activated comes
    // only from the user's choice, whereas currentIndexChanged and valueChanged also fire when
    // code sets a value.
    connect(preset_, &QComboBox::activated, this, &link_controls::choose_preset);
    connect(line_rate_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int baud = line_rate_->itemData(index).toInt();
        send_([baud](sim_brick& b) { b.set_line_rate(baud); });
    });
    const auto send_knobs = [this] {
        // The knobs are read here and the copy goes into the function, so the brick's side never
        // touches a widget.
        const sim_link l = link_shown();
        send_([l](sim_brick& b) { b.set_link(l); });
    };
    for (QSpinBox* box : {turnaround_, jitter_, wake_, latency_timer_})
        connect(box, &QSpinBox::valueChanged, this, send_knobs);
    connect(sleep_after_, &QDoubleSpinBox::valueChanged, this, send_knobs);
    // Measuring time is not part of sim_link, so it has its own setter and stays out of
    // send_knobs.
    connect(measure_, &QSpinBox::valueChanged, this, [this](int ms) {
        send_([ms](sim_brick& b) { b.set_measure_ms(ms); });
    });
}

void link_controls::choose_preset(int index)
{
    const link_preset* p = find_link_preset(preset_->itemData(index).toString().toStdString());
    if (!p)
        return; // "own": the knobs stay as they are
    // The function holds a pointer to the preset, not a copy, so the preset must live until the
    // brick has run it.
    send_([p](sim_brick& b) { apply_link_preset(*p, b); });
    // At once, so a knob turned before the brick shows the preset starts from it.
    show_quietly(line_rate_, [&](auto*) { choose_line_rate(p->line_rate_baud); });
    show_knobs(p->link);
    show_quietly(measure_, [&](auto* w) { w->setValue(p->measure_ms); });
}

sim_link link_controls::link_shown() const
{
    // Sleep is shown in seconds and kept in milliseconds. Adding 0.5 before the cut rounds to the
    // nearest: 2.3 s gives 2300 even if the product falls just short of it.
    return {.turnaround_ms = turnaround_->value(),
            .jitter_ms = jitter_->value(),
            .sleep_after_ms = static_cast<int>(sleep_after_->value() * 1000 + 0.5),
            .wake_ms = wake_->value(),
            .latency_timer_ms = latency_timer_->value()};
}

// Each knob is guarded by itself, so the one with the focus keeps its value while the others
// follow.
void link_controls::show_knobs(const sim_link& l)
{
    show_quietly(turnaround_, [&](auto* w) { w->setValue(l.turnaround_ms); });
    show_quietly(jitter_, [&](auto* w) { w->setValue(l.jitter_ms); });
    show_quietly(sleep_after_, [&](auto* w) { w->setValue(l.sleep_after_ms / 1000.0); });
    show_quietly(wake_, [&](auto* w) { w->setValue(l.wake_ms); });
    show_quietly(latency_timer_, [&](auto* w) { w->setValue(l.latency_timer_ms); });
}

// A rate outside the offered ones is appended and stays in the list: 14400 adds "14400 baud" at
// the end. Call it inside show_quietly, as both callers do, or the new index would be sent to the
// brick as a change.
void link_controls::choose_line_rate(int baud)
{
    int index = line_rate_->findData(baud);
    if (index < 0) {
        line_rate_->addItem(rate_text(baud), baud);
        index = line_rate_->count() - 1;
    }
    line_rate_->setCurrentIndex(index);
}

void link_controls::show_link(const sim_options& o)
{
    // The preset is worked out from the brick's options each time, not remembered from the last
    // choice, so it also follows knobs turned by hand.
    const link_preset* p = matching_link_preset(o);
    show_quietly(preset_, [&](auto* w) { w->setCurrentIndex(w->findData(QString(p ? p->name : ""))); });
    show_quietly(line_rate_, [&](auto*) { choose_line_rate(o.line_rate_baud); });
    show_knobs(o.link);
    show_quietly(measure_, [&](auto* w) { w->setValue(o.measure_ms); });
}
