// SPDX-License-Identifier: GPL-3.0-or-later
// A strip chart of the last 30 seconds on one time axis: the true distance
// of each sensor to its wall, the readings the brick gave, and the motor's
// power. Time runs left to right; the right edge is now.
#pragma once

#include <QWidget>

#include <chrono>
#include <deque>

class strip_chart : public QWidget {
    Q_OBJECT

public:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds span{30};
    // True distances are kept at most this often; readings and power changes all.
    static constexpr std::chrono::milliseconds sample_period{50};

    struct sample {
        clock::time_point at;
        double front_cm;
        double back_cm;
    };
    struct point {
        clock::time_point at;
        int value;
    };

    explicit strip_chart(QWidget* parent = nullptr);

    void add_sample(clock::time_point at, double front_cm, double back_cm);
    void add_reading(bool front, clock::time_point at, int cm);
    void add_power(clock::time_point at, int power);
    // Moves the right edge to now and forgets what has left the chart; the
    // caller asks for the repaint.
    void set_now(clock::time_point now);

    const std::deque<sample>& samples() const { return samples_; }
    const std::deque<point>& readings(bool front) const { return front ? front_readings_ : back_readings_; }
    const std::deque<point>& power() const { return power_; }

    QSize sizeHint() const override { return {480, 150}; }
    QSize minimumSizeHint() const override { return {240, 90}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct panel; // one band of the chart and its value range
    double right_margin() const;
    double x_of(clock::time_point at) const;
    double distance_top() const;
    void paint_time_axis(QPainter& p, double bottom) const;
    void paint_distances(QPainter& p, const panel& band) const;
    void paint_readings(QPainter& p, const panel& band, bool front, const QColor& colour) const;
    void paint_newest_reading(QPainter& p, const panel& band, bool front, const QColor& colour) const;
    void paint_power(QPainter& p, const panel& band) const;

    std::deque<sample> samples_;
    std::deque<point> front_readings_;
    std::deque<point> back_readings_;
    std::deque<point> power_;
    clock::time_point now_{};
};
