// SPDX-License-Identifier: GPL-3.0-or-later
// One frame: the exchanges since the last frame go to the log and the chart,
// the newest snapshot to the track, the chart and the controls.
#include "sim_view.h"

#include "live_controls.h"
#include "strip_chart.h"
#include "telegram_log.h"
#include "telegram_meaning.h"
#include "track_view.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QResizeEvent>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int window_niceness = 10;

// The window gives way to the serving thread and the remote: on a machine
// with few cores its painting must never stand between a telegram and its
// reply. Only this thread is lowered; the server's was started before.
void give_way_to_the_line()
{
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), window_niceness);
}

QTableView* log_table_for(telegram_log* log)
{
    auto* table = new QTableView;
    table->setObjectName("telegram_log");
    table->setAccessibleName("Telegram log");
    table->setModel(log);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 2);
    table->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics m = table->fontMetrics();
    table->setColumnWidth(telegram_log::time_column, m.horizontalAdvance("0000.000") + 10);
    // Wide enough for its header too, which is longer than any of its cells.
    const int header_width = table->horizontalHeader()->fontMetrics().horizontalAdvance("direction") + 16;
    table->setColumnWidth(telegram_log::direction_column,
                          std::max(m.horizontalAdvance("← brick") + 10, header_width));
    table->setColumnWidth(telegram_log::meaning_column, m.horizontalAdvance("output A: power 100, running, block count 12345"));
    return table;
}

} // namespace

sim_view::sim_view(sim_server& server, QWidget* parent)
    : QWidget(parent),
      watch_(server.watch()),
      track_(new track_view),
      chart_(new strip_chart),
      log_(new telegram_log(server.brick().started(), this)),
      log_table_(log_table_for(log_)),
      controls_(new live_controls(server))
{
    give_way_to_the_line();
    setWindowTitle("verimo-sim: the simulated brick's world");
    world_panes_ = new QSplitter(Qt::Vertical);
    world_panes_->addWidget(track_);
    world_panes_->addWidget(chart_);
    auto* controls_area = new QScrollArea;
    controls_area->setWidget(controls_);
    controls_area->setWidgetResizable(true);
    controls_area->setFrameShape(QFrame::NoFrame);
    auto* panes = new QSplitter(Qt::Horizontal);
    panes->addWidget(world_panes_);
    panes->addWidget(log_table_);
    panes->addWidget(controls_area);
    panes->setStretchFactor(0, 5);
    panes->setStretchFactor(1, 4);
    panes->setStretchFactor(2, 0);
    controls_area->setMinimumWidth(controls_->sizeHint().width() + 4);
    panes_ = panes;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(panes);

    connect(track_, &track_view::wall_dragged, this, [this](track_view::wall w, double cm) {
        controls_->change([w, cm](sim_brick& b) {
            if (w == track_view::wall::front)
                b.set_front_wall(cm);
            else
                b.set_back_wall(cm);
        });
    });
    frames_.setInterval(frame_period);
    connect(&frames_, &QTimer::timeout, this, &sim_view::pull);
    frames_.start();
    resize(1280, 480);
}

sim_view::~sim_view() = default;

void sim_view::resizeEvent(QResizeEvent* e)
{
    // In a very low strip the track and the chart stand side by side; else
    // the chart, which wants the height, goes under the track.
    const bool low = height() < 180;
    world_panes_->setOrientation(low ? Qt::Horizontal : Qt::Vertical);
    const int track = std::clamp(height() * 2 / 5, 76, 200);
    world_panes_->setSizes(low ? QList<int>{1, 1} : QList<int>{track, std::max(height() - track, 1)});
    // The controls take what they need and the log what its meanings need,
    // as long as the world keeps most of what is left; it takes the rest.
    const int controls = panes_->widget(2)->minimumWidth();
    const int log = log_width();
    const int rest = std::max(width() - controls - 12, 2);
    const int log_given = std::min(log, rest * 11 / 20);
    panes_->setSizes({rest - log_given, log_given, controls});
    QWidget::resizeEvent(e);
}

int sim_view::log_width() const
{
    int w = 2 * log_table_->frameWidth() + log_table_->verticalScrollBar()->sizeHint().width() + 4;
    for (int column : {telegram_log::time_column, telegram_log::direction_column, telegram_log::meaning_column})
        w += log_table_->columnWidth(column);
    return w;
}

void sim_view::take_exchanges()
{
    const sim_options& o = world().options;
    watch_->take_exchanges([&](const sim_exchange& e) {
        log_->add(e);
        if (const auto power = telegram_meaning::power_of(e.telegram); power && power->output_port == o.motor_port)
            chart_->add_power(e.received, power->power);
        if (const auto r = telegram_meaning::reading_given(e))
            if (r->input_port == o.front_sensor_port || r->input_port == o.back_sensor_port)
                chart_->add_reading(r->input_port == o.front_sensor_port, e.replied, r->cm);
    });
}

void sim_view::show_log()
{
    QScrollBar* scroll = log_table_->verticalScrollBar();
    const bool at_end = scroll->value() == scroll->maximum();
    log_->add_done(sim_exchange::clock::now());
    if (at_end)
        log_table_->scrollToBottom();
}

void sim_view::pull()
{
    // The snapshot first: the exchanges are placed by its ports.
    const bool fresh = watch_->take_snapshot();
    take_exchanges();
    if (!fresh)
        return;
    const sim_snapshot& w = world();
    // The track follows every frame (and paints only what changed); the
    // chart, the log and the controls are read, not watched, so they follow
    // less often and cost less.
    const auto due = [&w](sim_snapshot::clock::time_point& shown, std::chrono::milliseconds period) {
        if (w.taken - shown < period)
            return false;
        shown = w.taken;
        return true;
    };
    track_->show_world(w);
    chart_->add_sample(w.taken, w.front_wall_at_cm - w.model_at_cm, w.model_at_cm - w.back_wall_at_cm);
    chart_->set_now(w.taken);
    if (due(chart_shown_, chart_period))
        chart_->update();
    if (due(log_shown_, log_period))
        show_log();
    if (due(controls_shown_, controls_period))
        controls_->show_world(w);
}
