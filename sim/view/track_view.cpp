// SPDX-License-Identifier: GPL-3.0-or-later
// Painting the track: everything is placed from the sensors outwards, so each
// beam is as long, to scale, as the distance its sensor truly has to its wall.
#include "track_view.h"

#include "view_colours.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// The track is fitted between two strips this wide. A wall is painted outwards from its face, so
// its 6 pixels fit inside the 14 and the whole wall stays visible at both ends. grab_px counts to
// either side of the face.
constexpr double margin_px = 14;
constexpr double wall_px = 6;
constexpr double grab_px = 8;
// A beam lights up this long after its sensor gave a reading.
constexpr std::chrono::milliseconds beam_glow{300};

// Shows a decimal only where it tells something: 59.97 is within 0.05 of a whole number and gives
// "60 cm", while 59.9 gives "59.9 cm".
QString cm_text(double cm)
{
    return QString::number(cm, 'f', std::abs(cm - std::round(cm)) < 0.05 ? 0 : 1) + " cm";
}

QString run_state_text(int state)
{
    switch (state) {
    case 0x00: return "idle";
    case 0x10: return "ramping up";
    case 0x20: return "running";
    case 0x40: return "ramping down";
    default: return QString("run state 0x%1").arg(state, 2, 16, QChar('0'));
    }
}

// Everything of a world the track paints, with the beams' glow and age as
// painted at the moment it was taken: equal for two worlds, equal pictures.
auto painted(const sim_snapshot& s)
{
    // A negative cm means no reading was given. The age then counts as 0, or it would grow and
    // make two equal pictures differ. Glow is a yes or no and age is in whole seconds, so a still
    // world is repainted when a beam dims and when its "s ago" text changes, not at each snapshot.
    const auto beam = [&s](const sim_snapshot::reading& r) {
        const bool given = r.cm >= 0;
        return std::tuple(r.cm, given && s.taken - r.at < beam_glow,
                          given ? std::chrono::duration_cast<std::chrono::seconds>(s.taken - r.at).count() : 0);
    };
    // Whatever the paint functions take from the world has to be in this tuple: show_world() skips
    // the repaint when two tuples are equal, so a value left out would go stale on screen.
    return std::tuple(s.model_at_cm, s.front_wall_at_cm, s.back_wall_at_cm, beam(s.front_reading), beam(s.back_reading),
                      s.motor.power, s.motor.run_state, s.motor.block_tacho_count, s.motor_degrees,
                      s.options.motor_port, s.options.battery_mv, s.line_up, s.wall_touched, s.stalled,
                      s.collisions);
}

} // namespace

track_view::track_view(QWidget* parent) : QWidget(parent)
{
    // It paints every pixel itself: nothing under it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held, and the cursor could not
    // change over a wall.
    setMouseTracking(true);
    setAccessibleName("Track");
    setAccessibleDescription("The model between its back and front walls, to scale. Drag a wall to move it.");
}

void track_view::show_world(const sim_snapshot& s)
{
    // A model standing still would otherwise be painted afresh every frame.
    const bool same_picture = painted(s) == painted(world_);
    // The snapshot is kept even when the picture is the same, and only after the comparison, which
    // needs the old one.
    world_ = s;
    if (!same_picture)
        update();
}

// Fits back wall, body and front wall into the width between the margins. At 480 pixels wide, with
// 20 cm behind and 60 ahead, usable is 452, the scale 452 / (20 + 20 + 60) = 4.52, and the back
// sensor stands at 14 + 20 * 4.52 = 104.4. Negative distances count as 0 and usable is at least 1,
// so the scale stays above zero and can be divided by.
track_view::frame track_view::fitted() const
{
    const double behind = std::max(back_distance(), 0.0);
    const double ahead = std::max(front_distance(), 0.0);
    const double usable = std::max(width() - 2 * margin_px, 1.0);
    frame f;
    f.model_at = world_.model_at_cm;
    f.scale = usable / (behind + body_cm + ahead);
    f.x_back_sensor = margin_px + behind * f.scale;
    return f;
}

double track_view::pixels_per_cm() const
{
    return current().scale;
}

// Without a drag the frame was fitted to this very model position and the second term is zero.
// During a drag the frame is frozen, and the term lets the model still move: 2 cm at a scale of
// 4.52 shifts it 9.04 pixels.
double track_view::x_back_sensor() const
{
    // current() returns by value; binding it to a const reference keeps that copy alive to the end
    // of the function.
    const frame& f = current();
    return f.x_back_sensor + (world_.model_at_cm - f.model_at) * f.scale;
}

double track_view::x_front_sensor() const
{
    return x_back_sensor() + body_cm * current().scale;
}

double track_view::x_of_model() const
{
    return (x_back_sensor() + x_front_sensor()) / 2;
}

// The front distance runs to the right and the back distance to the left, each from its own
// sensor. distance_at() is the way back, but rounds to whole centimetres.
double track_view::x_for_distance(wall w, double cm) const
{
    return w == wall::front ? x_front_sensor() + cm * current().scale : x_back_sensor() - cm * current().scale;
}

double track_view::shown_distance(wall w) const
{
    // An empty dragging_ equals neither wall. While a wall is dragged its distance from the model
    // is what is held, so it is drawn moving along if the model moves.
    if (dragging_ == w)
        return dragged_cm_;
    return w == wall::front ? front_distance() : back_distance();
}

double track_view::x_of_wall(wall w) const
{
    return x_for_distance(w, shown_distance(w));
}

// With the front sensor at 194.8 and a scale of 4.52, x = 300 gives 23.27 and so 23 cm. A pointer
// on the model's side of the sensor gives 0, never a negative distance.
double track_view::distance_at(wall w, double x) const
{
    const double cm = (w == wall::front ? x - x_front_sensor() : x_back_sensor() - x) / current().scale;
    return std::max(0.0, std::round(cm));
}

void track_view::mousePressEvent(QMouseEvent* e)
{
    const double x = e->position().x();
    // The front wall is tried first and wins when both are within reach.
    for (wall w : {wall::front, wall::back}) {
        if (e->button() == Qt::LeftButton && std::abs(x - x_of_wall(w)) <= grab_px) {
            // The frame has to be stored before dragging_ is set, because from then on current()
            // returns frame_, and distance_at() on the way to the first signal already uses it. If
            // the scale followed the dragged wall, the wall would slide away under the pointer.
            frame_ = fitted();
            dragging_ = w;
            dragged_cm_ = distance_at(w, x);
            // The press alone already reports a distance, taken from the pointer and not from the
            // wall's old place.
            emit wall_dragged(w, dragged_cm_);
            update();
            return;
        }
    }
    QWidget::mousePressEvent(e);
}

void track_view::mouseMoveEvent(QMouseEvent* e)
{
    const double x = e->position().x();
    if (!dragging_) {
        const bool near_wall = std::abs(x - x_of_wall(wall::front)) <= grab_px
            || std::abs(x - x_of_wall(wall::back)) <= grab_px;
        setCursor(near_wall ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    // Qt keeps sending moves to the pressed widget when the pointer leaves it; the clamp stops the
    // wall at the widget's edge.
    const double cm = distance_at(*dragging_, std::clamp(x, 0.0, double(width())));
    // Both values are whole numbers from distance_at(), so comparing them exactly is sound, and
    // the signal comes once for each new centimetre instead of for each pixel.
    if (cm != dragged_cm_) {
        dragged_cm_ = cm;
        emit wall_dragged(*dragging_, cm);
        update();
    }
}

void track_view::mouseReleaseEvent(QMouseEvent* e)
{
    if (!dragging_) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    const wall w = *dragging_;
    // Measured while dragging_ is still set, so the pointer is read in the frozen frame it was
    // dragged in.
    const double cm = distance_at(w, std::clamp(e->position().x(), 0.0, double(width())));
    // The world follows a moment later: until the next snapshot, keep the
    // wall where it was let go rather than letting it jump back.
    if (w == wall::front)
        world_.front_wall_at_cm = world_.model_at_cm + cm;
    else
        world_.back_wall_at_cm = world_.model_at_cm - cm;
    // From here current() fits the track afresh, with the wall distance just written to world_.
    // The drag is over before the signal goes out, so a slot that asks for positions gets the new
    // scale.
    dragging_.reset();
    emit wall_dragged(w, cm);
    update();
}

double track_view::text_rows_height() const
{
    // One row when the motor's text fits the width, else two.
    const QFontMetricsF m(font());
    // A long sample is measured instead of the present text, so the layout below does not jump
    // when a number gains a digit. The 8 pixels are the side gaps paint_texts() leaves.
    const bool one_row =
        m.horizontalAdvance("motor A: power -100, ramping down, block count -123456 · battery 32767 mV · 99 crashes")
        <= width() - 8;
    return m.height() * (one_row ? 1 : 2) + 2;
}

void track_view::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(250, 250, 246));
    // Keeps one text row free below the floor for the walls' names and the scale bar.
    const double floor_y = height() - fontMetrics().height() - 6;
    // The order is the stacking: beams and crash star, painted with the model, lie over the walls,
    // and the texts over both.
    paint_walls(p, floor_y);
    paint_model(p, floor_y);
    paint_texts(p);
    paint_scale(p);
}

void track_view::paint_walls(QPainter& p, double floor_y) const
{
    const double top = text_rows_height() + 2;
    const double front = x_of_wall(wall::front);
    const double back = x_of_wall(wall::back);
    p.setPen(QPen(view_colours::wall(), 2));
    p.drawLine(QPointF(back, floor_y), QPointF(front, floor_y));
    p.setPen(Qt::NoPen);
    // The wall the model has run into and pushes against stands out.
    const auto colour = [this](int side) {
        return world_.stalled && world_.wall_touched == side ? view_colours::trouble() : view_colours::wall();
    };
    p.setBrush(colour(1));
    // The rectangle begins at the wall's face and grows away from the model, so the gap to the
    // sensor stays true to scale.
    p.drawRect(QRectF(front, top, wall_px, floor_y - top));
    p.setBrush(colour(-1));
    p.drawRect(QRectF(back - wall_px, top, wall_px, floor_y - top));

    // Each wall is named on the bottom row, at its own end of the track.
    const QFontMetricsF m(font());
    const double y = height() - m.descent() - 2;
    p.setPen(view_colours::wall().darker(130));
    const QString front_text = "front wall " + cm_text(shown_distance(wall::front));
    // drawText() takes the left end of the baseline, so the text's width is subtracted to end it
    // at the wall's outer edge, at least 2 pixels inside the widget.
    p.drawText(QPointF(std::min(front + wall_px, double(width()) - 2) - m.horizontalAdvance(front_text), y),
               front_text);
    p.drawText(QPointF(std::max(back - wall_px, 2.0), y), "back wall " + cm_text(shown_distance(wall::back)));
}

// Each wedge reaches to where the wall is drawn, while its text gives the last reading; the two
// may differ.
void track_view::paint_beams(QPainter& p, double sensor_y) const
{
    const double spread = 10;
    const struct {
        double from, to;
        QColor colour;
        sim_snapshot::reading reading;
    } beams[] = {
        {x_front_sensor(), x_of_wall(wall::front), view_colours::front(), world_.front_reading},
        {x_back_sensor(), x_of_wall(wall::back), view_colours::back(), world_.back_reading},
    };
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetricsF m(bold);
    for (const auto& b : beams) {
        const bool fresh = b.reading.cm >= 0 && world_.taken - b.reading.at < beam_glow;
        QColor fill = b.colour;
        fill.setAlpha(fresh ? 110 : 45);
        QPainterPath wedge;
        wedge.moveTo(b.from, sensor_y);
        wedge.lineTo(b.to, sensor_y - spread);
        wedge.lineTo(b.to, sensor_y + spread);
        wedge.closeSubpath();
        p.fillPath(wedge, fill);

        QString text = b.reading.cm >= 0 ? "read " + QString::number(b.reading.cm) + " cm" : "no reading yet";
        // An old reading says so, or it would pass for what the sensor sees now.
        const auto age = std::chrono::duration_cast<std::chrono::seconds>(world_.taken - b.reading.at);
        if (b.reading.cm >= 0 && age.count() >= 1)
            text += QString(", %1 s ago").arg(age.count());
        const double w = m.horizontalAdvance(text);
        const double mid = (b.from + b.to) / 2;
        // Centred on the beam, but pushed back inside the widget when the beam is short and near
        // an edge.
        const double x = std::clamp(mid - w / 2, 2.0, width() - w - 2);
        p.setPen(b.colour.darker(130));
        p.drawText(QPointF(x, sensor_y - spread - 3), text);
    }
    // The painter is shared with the functions that paint afterwards, so the plain font is put
    // back.
    p.setFont(font());
}

void track_view::paint_model(QPainter& p, double floor_y) const
{
    const double top = text_rows_height() + 2;
    const double body_h = std::clamp((floor_y - top) * 0.3, 10.0, 28.0);
    // The second bound keeps the wheels apart on a narrow track: their hubs are 0.56 of the body's
    // length apart and two radii take at most 0.4 of it.
    const double r = std::min(body_h * 0.45, (x_front_sensor() - x_back_sensor()) * 0.2);
    const double body_bottom = floor_y - r * 1.3;
    const double left = x_back_sensor();
    const double length = x_front_sensor() - left;
    const double sensor_y = body_bottom - body_h / 2;
    // Painted before the body, which then covers the tips of the beams.
    paint_beams(p, sensor_y);

    p.setPen(QPen(QColor(40, 40, 48), 1));
    p.setBrush(QColor(120, 130, 150));
    p.drawRoundedRect(QRectF(left, body_bottom - body_h, length, body_h), 3, 3);
    // The wheels turn as the motor does: one tacho count is one degree.
    for (double at : {0.22, 0.78}) {
        const QPointF hub(left + length * at, floor_y - r);
        p.setBrush(QColor(45, 45, 50));
        p.drawEllipse(hub, r, r);
        // Moving the origin to the hub lets each spoke be one line from (0, 0); restore() undoes
        // the turn before the next wheel.
        p.save();
        p.translate(hub);
        p.rotate(std::fmod(world_.motor_degrees, 360.0));
        p.setPen(QPen(QColor(220, 220, 220), 1.5));
        for (int spoke = 0; spoke < 3; ++spoke) {
            p.drawLine(QPointF(0, 0), QPointF(r * 0.85, 0));
            p.rotate(120);
        }
        p.restore();
    }
    const double sensor_h = body_h * 0.6;
    p.setPen(Qt::NoPen);
    p.setBrush(view_colours::front());
    p.drawRect(QRectF(left + length - 4, sensor_y - sensor_h / 2, 4, sensor_h));
    p.setBrush(view_colours::back());
    p.drawRect(QRectF(left, sensor_y - sensor_h / 2, 4, sensor_h));
    if (world_.stalled)
        paint_crash(p, world_.wall_touched > 0 ? x_front_sensor() : x_back_sensor(), sensor_y, body_h);
}

void track_view::paint_crash(QPainter& p, double x, double y, double size) const
{
    // A star where the model meets the wall it pushes against.
    QPolygonF star;
    // Sixteen points an eighth of pi apart, alternately far and near, make eight spikes. For a
    // size of 20 the radii are 15 and 6 pixels.
    for (int i = 0; i < 16; ++i) {
        const double r = (i % 2 ? 0.3 : 0.75) * size;
        const double a = i * 3.14159265358979 / 8;
        star << QPointF(x + r * std::cos(a), y + r * std::sin(a));
    }
    p.setPen(QPen(view_colours::trouble().darker(120), 1));
    p.setBrush(QColor(255, 200, 40));
    p.drawPolygon(star);
}

void track_view::paint_texts(QPainter& p) const
{
    const sim_motor::output_state& motor = world_.motor;
    const QString state = run_state_text(motor.run_state)
        + (world_.stalled ? " (stalled)" : "");
    // Ports 0, 1 and 2 become A, B and C; the clamp keeps any other number from giving a different
    // letter.
    const QString motor_text = QString("motor %1: power %2, %3, block count %4 · battery %5 mV")
                                   .arg(QChar('A' + std::clamp(world_.options.motor_port, 0, 2)))
                                   .arg(motor.power)
                                   .arg(state)
                                   .arg(motor.block_tacho_count)
                                   .arg(world_.options.battery_mv)
        + (world_.collisions == 0   ? QString()
               : world_.collisions == 1 ? QString(" · 1 crash")
                                        : QString(" · %1 crashes").arg(world_.collisions));
    p.setPen(QColor(30, 30, 36));
    p.drawText(QRectF(4, 1, width() - 8, text_rows_height()), Qt::TextWordWrap, motor_text);
    if (!world_.line_up) {
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(view_colours::trouble());
        p.drawText(QRectF(0, text_rows_height(), width() - 4, 2 * fontMetrics().height()), Qt::AlignRight,
                   "line hung up");
        p.setFont(font());
    }
}

void track_view::paint_scale(QPainter& p) const
{
    // The shortest round length that makes a bar of at least 40 pixels.
    const double scale = current().scale;
    double cm = 1;
    // At a scale of 4.52, 5 cm makes 22.6 pixels and is too short, so the bar becomes 10 cm with
    // 45.2. If no step is long enough, the last one, 5000, stays.
    for (double step : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0}) {
        cm = step;
        if (step * scale >= 40)
            break;
    }
    const QFontMetricsF m(font());
    const QString text = QString::number(cm) + " cm";
    const double bar = cm * scale;
    // In the middle of the bottom row, between the walls' names.
    const double y = height() - m.height() / 2 - 2;
    // Centres label, 6 pixel gap and bar as one group; left is where the bar itself begins, after
    // the label.
    const double left = (width() - bar + m.horizontalAdvance(text) + 6) / 2;
    const double right = left + bar;
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.drawLine(QPointF(left, y - 3), QPointF(left, y + 3));
    p.drawLine(QPointF(right, y - 3), QPointF(right, y + 3));
    p.drawText(QPointF(left - m.horizontalAdvance(text) - 6, y + m.ascent() / 2 - 1), text);
}
