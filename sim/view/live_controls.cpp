// SPDX-License-Identifier: GPL-3.0-or-later
// Every control sends its change through the server's mailbox, so the window
// never waits on the brick's lock; the snapshots then show what took effect.
#include "live_controls.h"

#include "control_helpers.h"
#include "link_controls.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Builds the window's pages of controls for the world, the link and the faults, and keeps them in
// step with the served brick. A user's change goes to the server, whose number for it is kept in
// last_change_. Each snapshot given to show_world updates the line's text, but reaches the
// controls only once its changes_done has caught up with that number. Values are shown with
// signals blocked, so they do not return to the server as new changes.
QDoubleSpinBox* distance_box(const char* object_name, const QString& accessible)
{
    auto* box = named(new QDoubleSpinBox, object_name, accessible);
    box->setRange(0, 10000);
    box->setDecimals(1);
    box->setSuffix(" cm");
    box->setKeyboardTracking(false); // a typed distance counts once it is entered
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance("10000.0 cm") + 36);
    box->setToolTip("Distance from the model's sensor to the wall; the wall moves there at once.");
    return box;
}

// The caller picks the lowest count: 0 for cutting, where nothing may be left of a reply, and 1
// for noise, where 0 would mean none. The start value is set before anything is connected, so it
// sends nothing.
QSpinBox* byte_count_box(const char* object_name, const QString& accessible, int low, int start)
{
    auto* box = named(new QSpinBox, object_name, accessible);
    box->setRange(low, 64);
    box->setValue(start);
    box->setSuffix(" bytes");
    box->setKeyboardTracking(false);
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance("64 bytes") + 36);
    return box;
}

// A check box with its byte count, as connect_count reads them: the count only counts while checked.
void show_count(QCheckBox* box, QSpinBox* count, bool on, int n)
{
    show_quietly(box, [on](auto* w) { w->setChecked(on); });
    // While the fault is off, the option holds its off value, such as -1 for cutting. Showing that
    // would overwrite the count the user finds on checking the box again.
    if (on)
        show_quietly(count, [n](auto* w) { w->setValue(n); });
}

} // namespace

live_controls::live_controls(sim_server& server, QWidget* parent) : QWidget(parent), server_(server)
{
    line_ = named(new QLabel, "line_state", "Line");
    line_->setWordWrap(true);
    line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One page each for the world, the link and the faults: narrow enough to
    // leave the log its width in a low strip.
    auto* pages = named(new QTabWidget, "control_pages", "Controls");
    pages->setDocumentMode(true);
    const auto page = [pages](const QString& title, QWidget* w) {
        // The tab widget takes over the page as its child, so the pages need no other owner.
        pages->addTab(w, title);
        return w;
    };
    auto* world = page("W&orld", new QWidget);
    add_world_controls(new QGridLayout(world));
    // The link page sends through change() as well, so its changes count in last_change_ and are
    // guarded against older snapshots like the rest.
    link_ = new link_controls([this](std::function<void(sim_brick&)> f) { change(std::move(f)); });
    page("L&ink", link_);
    auto* faults = page("Fa&ults", new QWidget);
    add_fault_controls(new QGridLayout(faults));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(line_);
    layout->addWidget(pages);
    layout->addStretch();
}

void live_controls::change(std::function<void(sim_brick&)> f)
{
    // The server may run the function later, so callers capture plain values, not widgets or
    // references to locals. The number returned is what show_world waits for.
    last_change_ = server_.change(std::move(f));
}

void live_controls::add_world_controls(QGridLayout* grid)
{
    front_wall_ = distance_box("front_wall", "Front wall distance");
    back_wall_ = distance_box("back_wall", "Back wall distance");
    battery_ = named(new QSpinBox, "battery", "Battery");
    // The range of a signed 16-bit number, which is how the battery reply carries its millivolts.
    battery_->setRange(-32768, 32767);
    battery_->setSuffix(" mV");
    battery_->setKeyboardTracking(false);
    battery_->setMaximumWidth(battery_->fontMetrics().horizontalAdvance("-32768 mV") + 36);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    const std::pair<const char*, QWidget*> rows[] = {
        {"&Front wall:", front_wall_}, {"&Back wall:", back_wall_}, {"B&attery:", battery_}};
    int row = 0;
    for (const auto& [text, control] : rows) {
        auto* label = new QLabel(text);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        // The label has already used this row; the increment then moves on to the next. After the
        // three controls row is 3, the empty row that gets the spare height below.
        grid->addWidget(control, row++, 1);
    }
    grid->setRowStretch(row, 1);
    // Column 2 is empty and takes the spare width, keeping labels and boxes together on the left.
    grid->setColumnStretch(2, 1);

    connect(front_wall_, &QDoubleSpinBox::valueChanged, this,
            [this](double cm) { change([cm](sim_brick& b) { b.set_front_wall(cm); }); });
    connect(back_wall_, &QDoubleSpinBox::valueChanged, this,
            [this](double cm) { change([cm](sim_brick& b) { b.set_back_wall(cm); }); });
    connect(battery_, &QSpinBox::valueChanged, this,
            [this](int mv) { change([mv](sim_brick& b) { b.set_battery(mv); }); });
}

// Folds a check box and a number into one setting: the number while checked, otherwise the value
// off. With the count at 3, checking the cut box sends 3 and unchecking it sends -1.
void live_controls::connect_count(QCheckBox* box, QSpinBox* count, std::function<void(sim_brick&, int)> set, int off)
{
    const auto send = [this, box, count, set, off] {
        const int n = box->isChecked() ? count->value() : off;
        // set is copied into the function, because connect_count has long returned when it runs.
        change([set, n](sim_brick& b) { set(b, n); });
    };
    connect(box, &QCheckBox::toggled, this, send);
    // A count changed while the box is unchecked is not sent; it goes out when the box is next
    // checked.
    connect(count, &QSpinBox::valueChanged, this, [box, send] {
        if (box->isChecked())
            send();
    });
}

void live_controls::add_fault_controls(QGridLayout* grid)
{
    mute_ = named(new QCheckBox("&Mute replies"), "mute_replies", "Mute replies");
    mute_->setToolTip("The brick carries out every telegram but sends no reply.");
    busy_ = named(new QCheckBox("Sensor &busy"), "busy_sensor", "Sensor busy");
    busy_->setToolTip("The low-speed status of every sensor answers busy.");
    cut_ = named(new QCheckBox("&Cut replies to"), "cut_replies", "Cut replies");
    cut_bytes_ = byte_count_box("cut_bytes", "Bytes left of each reply", 0, 3);
    cut_->setToolTip("Every reply loses all but its first bytes.");
    noise_ = named(new QCheckBox("&Noise after replies"), "noise", "Noise after replies");
    noise_bytes_ = byte_count_box("noise_bytes", "Noise bytes after each reply", 1, 3);
    noise_->setToolTip("Random bytes follow every reply.");
    hung_up_ = named(new QCheckBox("Line &hung up"), "hung_up", "Line hung up");
    hung_up_->setToolTip("As an unplugged adapter: the remote's port fails and the COM name leads nowhere. "
                         "Clear it and a fresh line serves the same world under the same COM name.");
    hang_up_and_come_back_ = named(new QPushButton("Hang up and come bac&k"), "hang_up_and_come_back",
                                   "Hang up and come back");
    hang_up_and_come_back_->setToolTip("The line drops and a fresh one serves the same world at once, under the "
                                       "same COM name: the remote must connect again.");
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    grid->addWidget(mute_, 0, 0);
    grid->addWidget(busy_, 0, 1);
    grid->addWidget(cut_, 1, 0);
    grid->addWidget(cut_bytes_, 1, 1);
    grid->addWidget(noise_, 2, 0);
    grid->addWidget(noise_bytes_, 2, 1);
    grid->addWidget(hung_up_, 3, 0);
    grid->addWidget(hang_up_and_come_back_, 3, 1);
    grid->setRowStretch(4, 1);

    connect(mute_, &QCheckBox::toggled, this, [this](bool on) { change([on](sim_brick& b) { b.set_silent(on); }); });
    connect(busy_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](sim_brick& b) { b.set_stay_busy(on); }); });
    // Off is -1 because 0 is a real setting here: replies cut down to nothing.
    connect_count(cut_, cut_bytes_, [](sim_brick& b, int n) { b.set_cut_replies(n); }, -1);
    // For noise 0 can stand for off, since the count box starts at 1.
    connect_count(noise_, noise_bytes_, [](sim_brick& b, int n) { b.set_stray_bytes(n); }, 0);
    // These calls go to the server itself, not through change(), so their number must be stored
    // here. Otherwise an older snapshot could flip the box back.
    connect(hung_up_, &QCheckBox::toggled, this,
            [this](bool on) { last_change_ = on ? server_.hang_up() : server_.come_back(); });
    // The same call as clearing the box above, made here without a hang_up() before it.
    connect(hang_up_and_come_back_, &QPushButton::clicked, this, [this] { last_change_ = server_.come_back(); });
}

void live_controls::show_world(const sim_snapshot& s)
{
    // The COM name is the link's own name: ".../ports/com2" serves COM2.
    const QString com = QString::fromStdString(s.link_path).section('/', -1).toUpper();
    // With the line up this reads "COM2 → " and the device, or the device alone when there is no
    // link name; with it down, "Line hung up: COM2 leads nowhere".
    const QString where = s.line_up ? (com.isEmpty() ? QString() : com + " → ") + QString::fromStdString(s.device)
                                    : "Line hung up" + (com.isEmpty() ? QString() : ": " + com + " leads nowhere");
    // Set before the check below, so the line's state and the telegram count stay current even
    // while a change is pending.
    line_->setText(where + QString(" · %1 telegrams").arg(s.telegrams) + (s.link_asleep ? " · link asleep" : ""));
    // A change still on its way would be undone by an older picture of the brick.
    if (s.changes_done < last_change_)
        return;
    const sim_options& o = s.options;
    // The snapshot gives positions along the track and the boxes show distances from the model:
    // front wall at 100, back wall at -20 and model at 30 give 70 and 50. Both therefore change as
    // the model drives.
    show_quietly(front_wall_, [&](auto* w) { w->setValue(s.front_wall_at_cm - s.model_at_cm); });
    show_quietly(back_wall_, [&](auto* w) { w->setValue(s.model_at_cm - s.back_wall_at_cm); });
    show_quietly(battery_, [&](auto* w) { w->setValue(o.battery_mv); });
    link_->show_link(o);
    show_quietly(mute_, [&](auto* w) { w->setChecked(o.silent); });
    show_quietly(busy_, [&](auto* w) { w->setChecked(o.stay_busy); });
    // The tests mirror the off values used in add_fault_controls: cutting is on from 0 upwards,
    // noise only above 0.
    show_count(cut_, cut_bytes_, o.cut_replies_to >= 0, o.cut_replies_to);
    show_count(noise_, noise_bytes_, o.stray_bytes > 0, o.stray_bytes);
    // The box says the opposite of line_up, so a line that came back through the button also
    // clears it.
    show_quietly(hung_up_, [&](auto* w) { w->setChecked(!s.line_up); });
}
