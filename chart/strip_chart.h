// SPDX-License-Identifier: GPL-3.0-or-later
// A strip chart of the last seconds on one time axis: the readings of each
// sensor (and in the simulated brick's view the true distance to its wall),
// the travelled length when asked for, and the motor's power, with marks
// where something happened and a limit line. Time runs left to right; the
// right edge is now. The simulated brick's view and the remote window's
// chart both show it.
#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <deque>
#include <optional>

class strip_chart : public QWidget {
    Q_OBJECT

public:
    using clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds default_span{30};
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
    struct length_point {
        clock::time_point at;
        double cm;
    };
    struct mark {
        clock::time_point at;
        QString text;
    };

    explicit strip_chart(QWidget* parent = nullptr);

    void add_sample(clock::time_point at, double front_cm, double back_cm);
    void add_reading(bool front, clock::time_point at, int cm);
    void add_power(clock::time_point at, int power);
    void add_length(clock::time_point at, double cm);
    // A line across the chart where something happened (a run started, the link was lost).
    void add_mark(clock::time_point at, const QString& text);

    // How much time the chart shows.
    void set_span(std::chrono::seconds span) { span_ = span; }
    std::chrono::seconds span() const { return span_; }
    // Values are kept in centimetres and shown in this unit: factor per centimetre.
    void set_distance_unit(const QString& name, double factor);
    // The title of the distance band, the unit following it.
    void set_distance_title(const QString& title) { distance_title_ = title; }
    // Joins each sensor's readings by a line, for a chart with no true distance.
    void set_join_readings(bool on) { join_readings_ = on; }
    // A band for the travelled length, between the distances and the power.
    void set_length_band(bool on) { length_band_ = on; }
    // A sonar-limited run's limit, in centimetres, as a dashed line from at
    // on, until the next one; none: no line from there.
    void add_limit(clock::time_point at, std::optional<double> cm);
    // A line of text in the top right corner (the battery's millivolts).
    void set_note(const QString& note) { note_ = note; }
    // Moves the right edge to now and forgets what has left the chart; the
    // caller asks for the repaint.
    void set_now(clock::time_point now);

    const std::deque<sample>& samples() const { return samples_; }
    const std::deque<point>& readings(bool front) const { return front ? front_readings_ : back_readings_; }
    const std::deque<point>& power() const { return power_; }
    const std::deque<length_point>& lengths() const { return lengths_; }
    const std::deque<mark>& marks() const { return marks_; }
    struct limit_step {
        clock::time_point at;
        std::optional<double> cm;
    };
    const QString& note() const { return note_; }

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
    void paint_joined_readings(QPainter& p, const panel& band, bool front) const;
    void paint_newest_reading(QPainter& p, const panel& band, bool front, const QColor& colour) const;
    void paint_power(QPainter& p, const panel& band) const;
    void paint_length(QPainter& p, const panel& band) const;
    void paint_limit(QPainter& p, const panel& band) const;
    void paint_marks(QPainter& p, double top, double bottom) const;
    QString unit_title(const QString& title) const;

    std::deque<sample> samples_;
    std::deque<point> front_readings_;
    std::deque<point> back_readings_;
    std::deque<point> power_;
    std::deque<length_point> lengths_;
    std::deque<mark> marks_;
    clock::time_point now_{};
    std::chrono::seconds span_ = default_span;
    QString unit_name_ = QStringLiteral("cm");
    double unit_factor_ = 1.0;
    QString distance_title_ = QStringLiteral("distance to the wall");
    bool join_readings_ = false;
    bool length_band_ = false;
    std::deque<limit_step> limits_;
    QString note_;
};
