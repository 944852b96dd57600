// SPDX-License-Identifier: GPL-3.0-or-later
// The telegram log: the last 200 telegrams and their replies, each as a row
// with its time, its direction, its meaning in words and its bytes in hex.
// A telegram is stamped when it has arrived, a reply when it has left the
// brick, and the rows stand in the order of their times. A table model, so a
// standard view (and a screen reader) shows every cell.
#pragma once

#include "sim_exchange.h"

#include <QAbstractTableModel>

#include <deque>

class telegram_log : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int telegrams_kept = 200;
    enum column { time_column, direction_column, meaning_column, bytes_column, columns };

    // Times are shown in seconds since started.
    explicit telegram_log(sim_exchange::clock::time_point started, QObject* parent = nullptr);

    // Adds the rows of one exchange, held until add_done().
    void add(const sim_exchange& e);
    // Shows what add() collected up to now, in time order, dropping the
    // oldest beyond telegrams_kept. A reply that has not left by now waits.
    void add_done(sim_exchange::clock::time_point now);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct row {
        sim_exchange::clock::time_point at;
        QString cells[columns];
        bool telegram; // else a reply
    };
    // Puts r among the rows shown, after every row of its time or earlier.
    void show(const row& r);
    void drop_oldest();

    sim_exchange::clock::time_point started_;
    std::deque<row> rows_;
    std::deque<row> waiting_; // in time order
    int telegrams_ = 0;
};
