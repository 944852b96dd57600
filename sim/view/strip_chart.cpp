// Painting the chart: two bands on one time axis, distances above and power
// below, each line named at its right end, so it reads without a legend.
#include "strip_chart.h"

#include "view_colours.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Space kept left of the plot for the grid values and right of it for the end labels. x_of() and
// paintEvent() both subtract these margins, so the time positions and the bands' edges agree only
// while they use the same ones.
constexpr double left_px = 40;
constexpr double right_px = 84;
constexpr double gap_px = 8;

QColor ink() { return {40, 40, 46}; }
QColor faint() { return {200, 200, 196}; }

} // namespace

// One band of the chart: its rectangle and the value range it spans. paintEvent() builds both
// afresh for each repaint, so a resize or a new distance scale needs no stored state.
struct strip_chart::panel {
    QRectF area;
    double low;
    double high;

    // Maps a value to a height in pixels, larger values higher up. In a band of 0 to 150 that is
    // 300 px high, 50 lies 100 px above the bottom. Values outside the range land on the band's
    // edge; high must exceed low, or the division fails.
    double y_of(double v) const
    {
        const double clamped = std::clamp(v, low, high);
        return area.bottom() - (clamped - low) / (high - low) * area.height();
    }
};

strip_chart::strip_chart(QWidget* parent) : QWidget(parent)
{
    setAccessibleName("Chart of the last 30 seconds");
    setAccessibleDescription("True distance of each sensor to its wall as lines, the readings the brick gave as "
                             "dots, and the motor power below, on one time axis ending now.");
}

// Thins the stream: a sample closer than sample_period to the last one kept is dropped. Times must
// not go backwards, because set_now() prunes from the front and stops at the first sample young
// enough.
void strip_chart::add_sample(clock::time_point at, double front_cm, double back_cm)
{
    if (!samples_.empty() && at - samples_.back().at < sample_period)
        return;
    samples_.push_back({at, front_cm, back_cm});
}

void strip_chart::add_reading(bool front, clock::time_point at, int cm)
{
    (front ? front_readings_ : back_readings_).push_back({at, cm});
}

void strip_chart::add_power(clock::time_point at, int power)
{
    power_.push_back({at, power});
}

// Moves the right end of the time axis to now, drops what has left the span and asks for a
// repaint.
void strip_chart::set_now(clock::time_point now)
{
    now_ = now;
    const auto oldest = now - span;
    while (!samples_.empty() && samples_.front().at < oldest)
        samples_.pop_front();
    for (auto* points : {&front_readings_, &back_readings_})
        while (!points->empty() && points->front().at < oldest)
            points->pop_front();
    // The power in force at the left edge stays: its step began before it.
    while (power_.size() > 1 && power_[1].at <= oldest)
        power_.pop_front();
    update();
}

// Age 0 falls on the right edge and a full span on the left. At a width of 424 the plot is 300 px
// wide, so with a 30-second span a point 10 seconds old sits at 40 + 200 = 240. The clamp holds a
// kept older power step at the left edge and a time later than now_ at the right.
double strip_chart::x_of(clock::time_point at) const
{
    const double plot_w = width() - left_px - right_px;
    const double age = std::chrono::duration<double>(now_ - at).count();
    const double span_s = std::chrono::duration<double>(span).count();
    return left_px + plot_w * std::clamp(1.0 - age / span_s, 0.0, 1.0);
}

// Top of the distance scale: the largest sample or reading held, rounded up to a multiple of 50
// and at least 50. So 120 gives 150, and no data gives 50, which keeps the band's range above
// zero.
double strip_chart::distance_top() const
{
    double top = 0;
    for (const sample& s : samples_)
        top = std::max({top, s.front_cm, s.back_cm});
    for (const auto* points : {&front_readings_, &back_readings_})
        for (const point& p : *points)
            top = std::max(top, double(p.value));
    return std::max(50.0, std::ceil(top / 50.0) * 50.0);
}

void strip_chart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    const QFontMetricsF m(font());
    const double axis_h = m.height() + 4;
    const double plot_top = 4;
    const double plot_bottom = height() - axis_h;
    const double plot_h = plot_bottom - plot_top - gap_px;
    const double distance_h = plot_h * 0.66;
    const QRectF distance_area(left_px, plot_top, width() - left_px - right_px, distance_h);
    const QRectF power_area(left_px, plot_top + distance_h + gap_px, distance_area.width(),
                            plot_h - distance_h);
    paint_distances(p, {distance_area, 0, distance_top()});
    // A power beyond 100 either way is drawn at the band's edge, while its end label still prints
    // the number as stored.
    paint_power(p, {power_area, -100, 100});
    paint_time_axis(p, plot_bottom);
}

void strip_chart::paint_time_axis(QPainter& p, double bottom) const
{
    const QFontMetricsF m(font());
    p.setPen(ink());
    for (int seconds_ago : {30, 20, 10, 0}) {
        const double x = x_of(now_ - std::chrono::seconds(seconds_ago));
        const QString text = seconds_ago ? QString("-%1 s").arg(seconds_ago) : QString("now");
        p.drawLine(QPointF(x, bottom), QPointF(x, bottom + 3));
        const double w = m.horizontalAdvance(text);
        // Each text is centred under its tick, then shifted if needed to stay inside the widget.
        p.drawText(QPointF(std::clamp(x - w / 2, 0.0, width() - w), bottom + 3 + m.ascent()), text);
    }
}

namespace {

// A grid line with its value at the left, and a title in the band's corner.
void paint_frame(QPainter& p, const QRectF& area, const QString& title, std::initializer_list<std::pair<double, QString>> grid,
                 const std::function<double(double)>& y_of)
{
    const QFontMetricsF m(p.font());
    for (const auto& [value, text] : grid) {
        const double y = y_of(value);
        p.setPen(QPen(faint(), 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(ink());
        p.drawText(QPointF(area.left() - m.horizontalAdvance(text) - 4, y + m.ascent() / 2 - 1), text);
    }
    p.setPen(QColor(110, 110, 116));
    p.drawText(QPointF(area.left() + 4, area.top() + m.ascent()), title);
}

// Names a line at the right end of its band, at its last value.
void paint_end_label(QPainter& p, const QRectF& area, double y, const QColor& colour, const QString& text)
{
    const QFontMetricsF m(p.font());
    p.setPen(colour.darker(115));
    p.drawText(QPointF(area.right() + 4, std::clamp(y + m.ascent() / 2 - 1, area.top() + m.ascent(), area.bottom())),
               text);
}

} // namespace

void strip_chart::paint_distances(QPainter& p, const panel& band) const
{
    const auto y_of = [&band](double v) { return band.y_of(v); };
    paint_frame(p, band.area, "distance to the wall (cm): lines true, dots the readings given",
                {{0, "0"}, {band.high / 2, QString::number(band.high / 2)}, {band.high, QString::number(band.high)}},
                y_of);
    const struct {
        bool front;
        QColor colour;
        const char* name;
    } sensors[] = {{true, view_colours::front(), "front"}, {false, view_colours::back(), "back"}};
    // Front is drawn first, so its label height is known when the back label has to make way.
    double label_y[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const auto& s = sensors[i];
        QPolygonF line;
        for (const sample& v : samples_)
            line << QPointF(x_of(v.at), band.y_of(s.front ? v.front_cm : v.back_cm));
        p.setPen(QPen(s.colour, 1.6));
        p.drawPolyline(line);
        p.setPen(QPen(s.colour.darker(150), 1));
        p.setBrush(s.colour.lighter(115));
        for (const point& r : readings(s.front))
            p.drawEllipse(QPointF(x_of(r.at), band.y_of(r.value)), 2.6, 2.6);
        if (!samples_.empty()) {
            const double cm = s.front ? samples_.back().front_cm : samples_.back().back_cm;
            label_y[i] = band.y_of(cm);
            // Two labels at the same height would hide each other.
            if (i == 1 && std::abs(label_y[1] - label_y[0]) < QFontMetricsF(font()).height())
                label_y[1] = label_y[0] + (label_y[1] >= label_y[0] ? 1 : -1) * QFontMetricsF(font()).height();
            paint_end_label(p, band.area, label_y[i], s.colour,
                            QString("%1 %2 cm").arg(s.name).arg(cm, 0, 'f', 1));
        }
    }
    // The painter is used again for the power band and the axis, so the dots' fill is taken off
    // it.
    p.setBrush(Qt::NoBrush);
}

void strip_chart::paint_power(QPainter& p, const panel& band) const
{
    const auto y_of = [&band](double v) { return band.y_of(v); };
    paint_frame(p, band.area, "motor power", {{-100, "-100"}, {0, "0"}, {100, "100"}}, y_of);
    // Steps: each power holds until the next one was set.
    QPolygonF line;
    // Power counts as 0 until the first step held. A single step to 70 draws a line along 0 up to
    // its time, a vertical to 70, then a level line to the right edge.
    int last = 0;
    line << QPointF(band.area.left(), band.y_of(0));
    for (const point& step : power_) {
        const double x = x_of(step.at);
        line << QPointF(x, band.y_of(last)) << QPointF(x, band.y_of(step.value));
        last = step.value;
    }
    line << QPointF(band.area.right(), band.y_of(last));
    p.setPen(QPen(view_colours::power(), 1.6));
    p.drawPolyline(line);
    paint_end_label(p, band.area, band.y_of(last), view_colours::power(), QString("power %1").arg(last));
}
