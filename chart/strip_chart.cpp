// SPDX-License-Identifier: GPL-3.0-or-later
// Painting the chart: bands on one time axis, distances above, the length
// when asked for, and power below, each line named at its right end, so it
// reads without a legend.
#include "strip_chart.h"

#include "view_colours.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Holds timed values in deques and paints them as stacked bands over one time axis. The add_ calls
// append; set_now moves the right edge and drops what is too old; a paint event then maps each
// time through x_of and each value through its band's y_of. Distances and lengths stay in
// centimetres and are converted while painting, so a new unit applies to what is already held.
// Times must be added in rising order, since pruning looks at the front of a deque and the newest
// value is taken from its back.
constexpr double left_px = 40;

QColor ink() { return {40, 40, 46}; }
QColor faint() { return {200, 200, 196}; }

} // namespace

// The values low and high lie at the bottom and top edges of area, in the unit shown. low must be
// less than high, because y_of divides by their difference.
struct strip_chart::panel {
    QRectF area;
    double low;
    double high;

    double y_of(double v) const
    {
        // A value out of range is drawn on the band's edge, not in the neighbouring band. Widget y
        // grows downwards, hence the subtraction from the bottom: a power of 50 between -100 and
        // 100 gives 150 / 200, three quarters of the way up.
        const double clamped = std::clamp(v, low, high);
        return area.bottom() - (clamped - low) / (high - low) * area.height();
    }
};

strip_chart::strip_chart(QWidget* parent) : QWidget(parent)
{
    // It paints every pixel itself: nothing under it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName("Chart of the last 30 seconds");
    setAccessibleDescription("True distance of each sensor to its wall as lines, the readings the brick gave as "
                             "dots, and the motor power below, on one time axis ending now.");
}

void strip_chart::set_distance_unit(const QString& name, double factor)
{
    unit_name_ = name;
    // Compared with exactly 1.0 when the scale's step and the decimals are chosen, so centimetres
    // must be set as 1.0.
    unit_factor_ = factor;
}

QString strip_chart::unit_title(const QString& title) const
{
    return QString("%1 (%2)").arg(title, unit_name_);
}

void strip_chart::add_sample(clock::time_point at, double front_cm, double back_cm)
{
    // Measured from the last sample kept, not the last one offered: of samples at 0, 20, 40 and 60
    // ms, those at 0 and 60 stay. The first is kept whatever its time.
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

void strip_chart::add_length(clock::time_point at, double cm)
{
    lengths_.push_back({at, cm});
}

void strip_chart::add_limit(clock::time_point at, std::optional<double> cm)
{
    limits_.push_back({at, cm});
}

void strip_chart::add_mark(clock::time_point at, const QString& text)
{
    marks_.push_back({at, text});
}

void strip_chart::set_now(clock::time_point now)
{
    now_ = now;
    // A value exactly span_ old still stays. Widening the span later does not bring back what was
    // dropped here.
    const auto oldest = now - span_;
    while (!samples_.empty() && samples_.front().at < oldest)
        samples_.pop_front();
    for (auto* points : {&front_readings_, &back_readings_})
        while (!points->empty() && points->front().at < oldest)
            points->pop_front();
    while (!lengths_.empty() && lengths_.front().at < oldest)
        lengths_.pop_front();
    while (!marks_.empty() && marks_.front().at < oldest)
        marks_.pop_front();
    // The power and limit in force at the left edge stay: their steps began before it.
    while (power_.size() > 1 && power_[1].at <= oldest)
        power_.pop_front();
    // A step goes once its successor also began at or before the left edge. With steps at 5, 12
    // and 20 s and the edge at 15 s, the one from 5 s goes and the one from 12 s stays. The last
    // step is kept whatever its age.
    while (limits_.size() > 1 && limits_[1].at <= oldest)
        limits_.pop_front();
}

// x_of and paintEvent both subtract this margin, so the points and the bands' rectangles end at
// the same x.
double strip_chart::right_margin() const
{
    // Room for the widest name at a line's end.
    return QFontMetricsF(font()).horizontalAdvance("front 255.0 cm") + 8;
}

double strip_chart::x_of(clock::time_point at) const
{
    const double plot_w = width() - left_px - right_margin();
    const double age = std::chrono::duration<double>(now_ - at).count();
    const double span_s = std::chrono::duration<double>(span_).count();
    // With a span of 30 s, a value 7.5 s old gets 1 - 0.25 and lies three quarters across the
    // plot. The clamp puts a step kept from before the left edge on that edge, and a time later
    // than now_ on the right one.
    return left_px + plot_w * std::clamp(1.0 - age / span_s, 0.0, 1.0);
}

double strip_chart::distance_top() const
{
    double top = 0;
    for (const limit_step& l : limits_)
        top = std::max(top, l.cm.value_or(0));
    for (const sample& s : samples_)
        top = std::max({top, s.front_cm, s.back_cm});
    for (const auto* points : {&front_readings_, &back_readings_})
        for (const point& p : *points)
            top = std::max(top, double(p.value));
    // The maximum is found in centimetres and converted once, so the rounding below gives whole
    // steps of the unit shown.
    top *= unit_factor_;
    const double step = unit_factor_ == 1.0 ? 50.0 : 20.0;
    // A highest value of 120 cm gives ceil(2.4) * 50 = 150. With nothing held the scale is one
    // step high, which keeps y_of from dividing by zero.
    return std::max(step, std::ceil(top / step) * step);
}

void strip_chart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Qt does not clear an opaque widget, so this has to cover the whole of it before anything
    // else is drawn.
    p.fillRect(rect(), Qt::white);
    const QFontMetricsF m(font());
    const double axis_h = m.height() + 4;
    const double plot_top = 4;
    const double plot_bottom = height() - axis_h;
    // The bands stand a line of text apart, so their scales never touch.
    const double gap = m.height();
    const double plot_h = plot_bottom - plot_top - (length_band_ ? 2 : 1) * gap;
    const double distance_h = plot_h * (length_band_ ? 0.45 : 0.66);
    const double length_h = length_band_ ? plot_h * 0.3 : 0;
    const double plot_w = width() - left_px - right_margin();
    const QRectF distance_area(left_px, plot_top, plot_w, distance_h);
    const QRectF length_area(left_px, distance_area.bottom() + gap, plot_w, length_h);
    const double power_top = (length_band_ ? length_area.bottom() : distance_area.bottom()) + gap;
    // Power takes the height that is left: about a quarter of plot_h with the length band, about a
    // third without it.
    const QRectF power_area(left_px, power_top, plot_w, plot_bottom - power_top);
    // The marks run through all bands, so they go first and the curves and names are painted over
    // them.
    paint_marks(p, plot_top, plot_bottom);
    const panel distance_band{distance_area, 0, distance_top()};
    paint_distances(p, distance_band);
    paint_limit(p, distance_band);
    if (length_band_) {
        double low = 0, high = 0;
        for (const length_point& l : lengths_) {
            low = std::min(low, l.cm * unit_factor_);
            high = std::max(high, l.cm * unit_factor_);
        }
        // Whole tens, and never a band of no height.
        low = std::floor(low / 10) * 10;
        // Both ends start from 0, so zero is in the range: lengths from -12 to 34 give a band from
        // -20 to 40, and no lengths at all give 0 to 10.
        high = std::max(low + 10, std::ceil(high / 10) * 10);
        paint_length(p, {length_area, low, high});
    }
    paint_power(p, {power_area, -100, 100});
    paint_time_axis(p, plot_bottom);
    // In the power band's top right corner, clear of the lines' names at the right.
    if (!note_.isEmpty()) {
        p.setPen(ink());
        p.drawText(QPointF(power_area.right() - m.horizontalAdvance(note_) - 4, power_area.top() + m.ascent()), note_);
    }
}

void strip_chart::paint_time_axis(QPainter& p, double bottom) const
{
    const QFontMetricsF m(font());
    p.setPen(ink());
    const int step = span_.count() > 30 ? 20 : 10;
    // Counting down from the span puts a label at the left edge: 30 s gives -30, -20, -10 and now,
    // 60 s gives -60, -40, -20 and now.
    for (int seconds_ago = static_cast<int>(span_.count()); seconds_ago >= 0; seconds_ago -= step) {
        const double x = x_of(now_ - std::chrono::seconds(seconds_ago));
        const QString text = seconds_ago ? QString("-%1 s").arg(seconds_ago) : QString("now");
        p.drawLine(QPointF(x, bottom), QPointF(x, bottom + 3));
        const double w = m.horizontalAdvance(text);
        // Clear of the power scale's numbers at the left.
        p.drawText(QPointF(std::clamp(x - w / 2, left_px - 2, width() - w), bottom + 3 + m.ascent()), text);
    }
}

namespace {

// A grid line with its value at the left, and a title in the band's corner.
template <class Band>
void paint_frame(QPainter& p, const Band& band, const QString& title,
                 std::initializer_list<std::pair<double, QString>> grid)
{
    // The band's type is deduced because panel is private to strip_chart and cannot be named in a
    // free function.
    const QRectF& area = band.area;
    const QFontMetricsF m(p.font());
    for (const auto& [value, text] : grid) {
        const double y = band.y_of(value);
        p.setPen(QPen(faint(), 1));
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        p.setPen(ink());
        // Right-aligned to end 4 px before the band, with the baseline about half an ascent below
        // the line so the digits are centred on it.
        p.drawText(QPointF(area.left() - m.horizontalAdvance(text) - 4, y + m.ascent() / 2 - 1), text);
    }
    p.setPen(QColor(110, 110, 116));
    p.drawText(QPointF(area.left() + 4, area.top() + m.ascent()), m.elidedText(title, Qt::ElideRight, area.width() - 8));
}

// Names a line at the right end of its band, at its last value.
void paint_end_label(QPainter& p, const QRectF& area, double y, const QColor& colour, const QString& text)
{
    const QFontMetricsF m(p.font());
    p.setPen(colour.darker(115));
    // Centred on the value's height, then held inside the band, so the name of a line at the very
    // top or bottom does not run into the next band.
    p.drawText(QPointF(area.right() + 4, std::clamp(y + m.ascent() / 2 - 1, area.top() + m.ascent(), area.bottom())),
               text);
}

} // namespace

void strip_chart::paint_distances(QPainter& p, const panel& band) const
{
    paint_frame(p, band, unit_title(distance_title_),
                {{0, "0"}, {band.high / 2, QString::number(band.high / 2)}, {band.high, QString::number(band.high)}});
    const double row = QFontMetricsF(font()).height();
    double front_label_y = 0;
    for (bool front : {true, false}) {
        const QColor colour = front ? view_colours::front() : view_colours::back();
        QPolygonF line;
        for (const sample& v : samples_)
            line << QPointF(x_of(v.at), band.y_of((front ? v.front_cm : v.back_cm) * unit_factor_));
        p.setPen(QPen(colour, 1.6));
        p.drawPolyline(line);
        if (join_readings_)
            paint_joined_readings(p, band, front);
        paint_readings(p, band, front, colour);
    }
    // The names over every line, so no line runs through one.
    for (bool front : {true, false}) {
        const QColor colour = front ? view_colours::front() : view_colours::back();
        paint_newest_reading(p, band, front, colour);
        // Without true distances there is no line to name here; paint_newest_reading has already
        // put the sensor's name beside its dot.
        if (samples_.empty())
            continue;
        const double cm = front ? samples_.back().front_cm : samples_.back().back_cm;
        // Front comes first because back's name is placed against it. With rows of 15 px and front
        // at 40, back at 45 moves to 55 and back at 35 moves to 25. Only the name moves, not the
        // line.
        double y = band.y_of(cm * unit_factor_);
        // Two names at one height would hide each other.
        if (front)
            front_label_y = y;
        else if (std::abs(y - front_label_y) < row)
            y = front_label_y + (y >= front_label_y ? row : -row);
        paint_end_label(p, band.area, y, colour,
                        QString("%1 %2 %3").arg(front ? "front" : "back").arg(cm * unit_factor_, 0, 'f', 1).arg(unit_name_));
    }
}

// Readings further apart than this are not joined: the sensor was not read between them.
constexpr auto join_gap = std::chrono::seconds(1);

void strip_chart::paint_joined_readings(QPainter& p, const panel& band, bool front) const
{
    // Draws with the pen paint_distances has set, so it has to run before paint_readings changes
    // that pen.
    QPolygonF line;
    clock::time_point last{};
    for (const point& r : readings(front)) {
        // Readings at 0, 0.3 and 1.5 s draw a line between the first two, and a new piece begins
        // at the third. A gap of exactly one second is still joined.
        if (!line.isEmpty() && r.at - last > join_gap) {
            p.drawPolyline(line);
            line.clear();
        }
        line << QPointF(x_of(r.at), band.y_of(r.value * unit_factor_));
        last = r.at;
    }
    // No gap follows the last piece, so the loop leaves it to be drawn here.
    p.drawPolyline(line);
}

void strip_chart::paint_readings(QPainter& p, const panel& band, bool front, const QColor& colour) const
{
    const std::deque<point>& points = readings(front);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour.lighter(115));
    // Dots closer than a dot's width would only blot each other out.
    QPointF drawn(-100, -100);
    for (const point& r : points) {
        const QPointF at(x_of(r.at), band.y_of(r.value * unit_factor_));
        // Compared with the last dot drawn, not the last reading, so slow movement still adds up:
        // at 2 px a reading, every third one gets a dot. The starting point lies far off the
        // widget, so the first reading is drawn.
        if (std::abs(at.x() - drawn.x()) + std::abs(at.y() - drawn.y()) < 6)
            continue;
        p.drawEllipse(at, 2.6, 2.6);
        drawn = at;
    }
    p.setBrush(Qt::NoBrush);
}

void strip_chart::paint_newest_reading(QPainter& p, const panel& band, bool front, const QColor& colour) const
{
    const std::deque<point>& points = readings(front);
    if (points.empty())
        return;
    // The newest dot says what it is, on a light ground so the lines under it do not hide it.
    const QFontMetricsF m(font());
    const double shown = points.back().value * unit_factor_;
    // With no true distance beside it, the reading names its sensor.
    const QString name = samples_.empty() ? (front ? "front" : "back") : "read";
    const QString text = unit_factor_ == 1.0 ? QString("%1 %2").arg(name).arg(points.back().value)
                                             : QString("%1 %2").arg(name).arg(shown, 0, 'f', 2);
    const double x = x_of(points.back().at) - m.horizontalAdvance(text) - 4;
    // Front's text stands above its dot and back's below, which keeps them apart when both sensors
    // read about the same.
    const double y = band.y_of(shown) + (front ? -4 : m.ascent() + 2);
    const QPointF at(std::max(x, band.area.left()), std::clamp(y, band.area.top() + m.ascent(), band.area.bottom()));
    p.fillRect(QRectF(at.x() - 1, at.y() - m.ascent(), m.horizontalAdvance(text) + 2, m.height()),
               QColor(255, 255, 255, 210));
    p.setPen(colour.darker(130));
    p.drawText(at, text);
}

void strip_chart::paint_power(QPainter& p, const panel& band) const
{
    paint_frame(p, band, "motor power", {{-100, "-100"}, {0, "0"}, {100, "100"}});
    // Steps: each power holds until the next one was set.
    QPolygonF line;
    int last = 0;
    // The line starts at power 0. A step from before the left edge is clamped onto that edge, so
    // its power is in force from there.
    line << QPointF(band.area.left(), band.y_of(0));
    for (const point& step : power_) {
        const double x = x_of(step.at);
        // The old and the new power at one x make an upright edge; without the first point the
        // line would slope from one step to the next.
        line << QPointF(x, band.y_of(last)) << QPointF(x, band.y_of(step.value));
        last = step.value;
    }
    // No step follows the last one, so its power is carried on to the right edge.
    line << QPointF(band.area.right(), band.y_of(last));
    p.setPen(QPen(view_colours::power(), 1.6));
    p.drawPolyline(line);
    paint_end_label(p, band.area, band.y_of(last), view_colours::power(), QString("power %1").arg(last));
}

void strip_chart::paint_length(QPainter& p, const panel& band) const
{
    paint_frame(p, band, unit_title("travelled length"),
                {{band.low, QString::number(band.low)}, {band.high, QString::number(band.high)}});
    QPolygonF line;
    for (const length_point& l : lengths_)
        line << QPointF(x_of(l.at), band.y_of(l.cm * unit_factor_));
    p.setPen(QPen(view_colours::length(), 1.6));
    p.drawPolyline(line);
    if (!lengths_.empty()) {
        const double shown = lengths_.back().cm * unit_factor_;
        paint_end_label(p, band.area, band.y_of(shown), view_colours::length(),
                        QString("length %1").arg(shown, 0, 'f', unit_factor_ == 1.0 ? 0 : 2));
    }
}

void strip_chart::paint_limit(QPainter& p, const panel& band) const
{
    for (std::size_t i = 0; i < limits_.size(); ++i) {
        const std::optional<double> cm = limits_[i].cm;
        // An entry without a limit draws nothing, yet it still ends the line before it, which runs
        // to the next entry's time.
        if (!cm || *cm <= 0)
            continue;
        const double from = x_of(limits_[i].at);
        const double to = i + 1 < limits_.size() ? x_of(limits_[i + 1].at) : band.area.right();
        const double shown = *cm * unit_factor_;
        const double y = band.y_of(shown);
        p.setPen(QPen(view_colours::trouble(), 1, Qt::DashLine));
        p.drawLine(QPointF(from, y), QPointF(to, y));
        p.drawText(QPointF(from + 2, y - 3), QString("limit %1").arg(shown, 0, 'f', unit_factor_ == 1.0 ? 0 : 2));
    }
}

void strip_chart::paint_marks(QPainter& p, double top, double bottom) const
{
    const QFontMetricsF m(font());
    for (const mark& k : marks_) {
        const double x = x_of(k.at);
        p.setPen(QPen(faint().darker(130), 1, Qt::DotLine));
        p.drawLine(QPointF(x, top), QPointF(x, bottom));
        p.setPen(QColor(110, 110, 116));
        // The shift and turn below change the painter itself; without save and restore they would
        // carry over to the next mark and to the bands.
        p.save();
        // Named at the foot, where the power band mostly lies flat.
        p.translate(x - 3, bottom - 2);
        // Turned this way the text reads upwards from the foot, just left of its line.
        p.rotate(-90);
        p.drawText(QPointF(0, 0), k.text);
        p.restore();
    }
}
