// Every control sends its change through the server's mailbox, so the window
// never waits on the brick's lock; the snapshots then show what took effect.
#include "live_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int offered_rates[] = {0, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

template <class W>
W* named(W* w, const char* object_name, const QString& accessible)
{
    w->setObjectName(object_name);
    w->setAccessibleName(accessible);
    return w;
}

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

QString rate_text(int baud)
{
    return baud ? QString("%1 baud").arg(baud) : QString("instant");
}

// Sets a control from the world without it reporting a change of its own.
template <class W, class F>
void show_quietly(W* w, F&& set)
{
    if (w->hasFocus())
        return;
    const QSignalBlocker quiet(w);
    set(w);
}

// A check box with its byte count, as connect_count reads them: the count only counts while checked.
void show_count(QCheckBox* box, QSpinBox* count, bool on, int n)
{
    show_quietly(box, [on](auto* w) { w->setChecked(on); });
    if (on)
        show_quietly(count, [n](auto* w) { w->setValue(n); });
}

} // namespace

live_controls::live_controls(sim_server& server, QWidget* parent) : QWidget(parent), server_(server)
{
    line_ = named(new QLabel, "line_state", "Line");
    line_->setWordWrap(true);
    line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // World on the left, faults on the right, one row each: it fits a low strip.
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(2);
    add_world_controls(grid);
    add_fault_controls(grid);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addWidget(line_);
    layout->addLayout(grid);
    layout->addStretch();
}

void live_controls::change(std::function<void(sim_brick&)> f)
{
    last_change_ = server_.change(std::move(f));
}

void live_controls::add_world_controls(QGridLayout* grid)
{
    front_wall_ = distance_box("front_wall", "Front wall distance");
    back_wall_ = distance_box("back_wall", "Back wall distance");
    battery_ = named(new QSpinBox, "battery", "Battery");
    battery_->setRange(-32768, 32767);
    battery_->setSuffix(" mV");
    battery_->setKeyboardTracking(false);
    battery_->setMaximumWidth(battery_->fontMetrics().horizontalAdvance("-32768 mV") + 36);
    line_rate_ = named(new QComboBox, "line_rate", "Line rate");
    for (int baud : offered_rates)
        line_rate_->addItem(rate_text(baud), baud);
    line_rate_->setToolTip("Each reply leaves after the wire time of its telegram and itself, 10 bits a byte.");
    const std::pair<const char*, QWidget*> rows[] = {
        {"&Front wall:", front_wall_}, {"&Back wall:", back_wall_}, {"B&attery:", battery_}, {"&Line rate:", line_rate_}};
    int row = 0;
    for (const auto& [text, control] : rows) {
        auto* label = new QLabel(text);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row++, 1);
    }

    connect(front_wall_, &QDoubleSpinBox::valueChanged, this,
            [this](double cm) { change([cm](sim_brick& b) { b.set_front_wall(cm); }); });
    connect(back_wall_, &QDoubleSpinBox::valueChanged, this,
            [this](double cm) { change([cm](sim_brick& b) { b.set_back_wall(cm); }); });
    connect(battery_, &QSpinBox::valueChanged, this,
            [this](int mv) { change([mv](sim_brick& b) { b.set_battery(mv); }); });
    connect(line_rate_, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int baud = line_rate_->itemData(index).toInt();
        change([baud](sim_brick& b) { b.set_line_rate(baud); });
    });
}

void live_controls::connect_count(QCheckBox* box, QSpinBox* count, std::function<void(sim_brick&, int)> set, int off)
{
    const auto send = [this, box, count, set, off] {
        const int n = box->isChecked() ? count->value() : off;
        change([set, n](sim_brick& b) { set(b, n); });
    };
    connect(box, &QCheckBox::toggled, this, send);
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
    grid->addWidget(mute_, 0, 2, 1, 2);
    grid->addWidget(busy_, 1, 2, 1, 2);
    grid->addWidget(cut_, 2, 2);
    grid->addWidget(cut_bytes_, 2, 3);
    grid->addWidget(noise_, 3, 2);
    grid->addWidget(noise_bytes_, 3, 3);
    grid->addWidget(hung_up_, 4, 0, 1, 2);
    grid->addWidget(hang_up_and_come_back_, 4, 2, 1, 2);

    connect(mute_, &QCheckBox::toggled, this, [this](bool on) { change([on](sim_brick& b) { b.set_silent(on); }); });
    connect(busy_, &QCheckBox::toggled, this,
            [this](bool on) { change([on](sim_brick& b) { b.set_stay_busy(on); }); });
    connect_count(cut_, cut_bytes_, [](sim_brick& b, int n) { b.set_cut_replies(n); }, -1);
    connect_count(noise_, noise_bytes_, [](sim_brick& b, int n) { b.set_stray_bytes(n); }, 0);
    connect(hung_up_, &QCheckBox::toggled, this,
            [this](bool on) { last_change_ = on ? server_.hang_up() : server_.come_back(); });
    connect(hang_up_and_come_back_, &QPushButton::clicked, this, [this] { last_change_ = server_.come_back(); });
}

void live_controls::choose_line_rate(int baud)
{
    int index = line_rate_->findData(baud);
    if (index < 0) {
        line_rate_->addItem(rate_text(baud), baud);
        index = line_rate_->count() - 1;
    }
    line_rate_->setCurrentIndex(index);
}

void live_controls::show_world(const sim_snapshot& s)
{
    // The COM name is the link's own name: ".../ports/com2" serves COM2.
    const QString com = QString::fromStdString(s.link_path).section('/', -1).toUpper();
    const QString where = s.line_up ? (com.isEmpty() ? QString() : com + " → ") + QString::fromStdString(s.device)
                                    : "Line hung up" + (com.isEmpty() ? QString() : ": " + com + " leads nowhere");
    line_->setText(where + QString(" · %1 telegrams").arg(s.telegrams));
    // A change still on its way would be undone by an older picture of the brick.
    if (s.changes_done < last_change_)
        return;
    const sim_options& o = s.options;
    show_quietly(front_wall_, [&](auto* w) { w->setValue(s.front_wall_at_cm - s.model_at_cm); });
    show_quietly(back_wall_, [&](auto* w) { w->setValue(s.model_at_cm - s.back_wall_at_cm); });
    show_quietly(battery_, [&](auto* w) { w->setValue(o.battery_mv); });
    show_quietly(line_rate_, [&](auto*) { choose_line_rate(o.line_rate_baud); });
    show_quietly(mute_, [&](auto* w) { w->setChecked(o.silent); });
    show_quietly(busy_, [&](auto* w) { w->setChecked(o.stay_busy); });
    show_count(cut_, cut_bytes_, o.cut_replies_to >= 0, o.cut_replies_to);
    show_count(noise_, noise_bytes_, o.stray_bytes > 0, o.stray_bytes);
    show_quietly(hung_up_, [&](auto* w) { w->setChecked(!s.line_up); });
}
