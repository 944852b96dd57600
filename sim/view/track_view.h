// SPDX-License-Identifier: GPL-3.0-or-later
// The track to scale, from back wall to front wall: the model with its wheels
// turning with the motor, its two sensors with their beams and last
// readings, the walls, which can be dragged to a new distance.
#pragma once

#include "sim_snapshot.h"

#include <QWidget>

#include <optional>

class track_view : public QWidget {
    Q_OBJECT

public:
    enum class wall { front, back };

    // The model's body is drawn this long; the world measures from its sensors.
    static constexpr double body_cm = 20.0;

    explicit track_view(QWidget* parent = nullptr);

    void show_world(const sim_snapshot& s);

    // Where things are drawn, in this widget's pixels.
    double x_of_model() const;       // the middle of the body
    double x_of_wall(wall w) const;  // the wall's face
    double x_for_distance(wall w, double cm) const;
    double pixels_per_cm() const;

    QSize sizeHint() const override { return {480, 110}; }
    QSize minimumSizeHint() const override { return {240, 70}; }

signals:
    // A wall dragged to cm from the model (whole centimetres).
    void wall_dragged(track_view::wall w, double cm);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // How track centimetres map to pixels: where the back sensor is drawn for
    // the model at model_at, and the scale. Held still while a wall is dragged.
    struct frame {
        double model_at = 0;
        double x_back_sensor = 0;
        double scale = 1;
    };
    frame fitted() const;
    frame current() const { return dragging_ ? frame_ : fitted(); }
    double x_back_sensor() const;
    double x_front_sensor() const;
    double front_distance() const { return world_.front_wall_at_cm - world_.model_at_cm; }
    double back_distance() const { return world_.model_at_cm - world_.back_wall_at_cm; }
    // The wall's distance as drawn: where it is dragged to, else where it stands.
    double shown_distance(wall w) const;
    double distance_at(wall w, double x) const;
    double text_rows_height() const;

    void paint_walls(QPainter& p, double floor_y) const;
    void paint_beams(QPainter& p, double sensor_y) const;
    void paint_model(QPainter& p, double floor_y) const;
    void paint_crash(QPainter& p, double x, double y, double size) const;
    void paint_texts(QPainter& p) const;
    void paint_scale(QPainter& p) const;

    sim_snapshot world_;
    frame frame_;
    std::optional<wall> dragging_;
    double dragged_cm_ = 0;
};
