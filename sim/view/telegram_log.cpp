// SPDX-License-Identifier: GPL-3.0-or-later
// Log rows are made once, when the exchange comes, so showing them costs
// nothing more. The server tells of an exchange when its telegram arrives,
// before its reply leaves, and a telegram sent right behind another arrives
// before the first one's reply has left: the rows are put in time order.
#include "telegram_log.h"

#include "sim_codes.h"
#include "telegram_meaning.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace {

QString seconds_since(sim_exchange::clock::time_point started, sim_exchange::clock::time_point at)
{
    return QString::number(std::chrono::duration<double>(at - started).count(), 'f', 3);
}

QString hex_of(std::span<const std::uint8_t> bytes, std::size_t count)
{
    QString text = QString::fromStdString(sim_codes::hex_text({bytes.begin(), bytes.end()}));
    if (count > bytes.size())
        text += QString(" … (%1 bytes)").arg(count);
    return text;
}

} // namespace

telegram_log::telegram_log(sim_exchange::clock::time_point started, QObject* parent)
    : QAbstractTableModel(parent), started_(started)
{
}

namespace {

template <class Rows>
auto after_its_time(Rows& rows, sim_exchange::clock::time_point at)
{
    return std::upper_bound(rows.begin(), rows.end(), at, [](auto t, const auto& r) { return t < r.at; });
}

} // namespace

void telegram_log::add(const sim_exchange& e)
{
    const auto wait = [this](row r) { waiting_.insert(after_its_time(waiting_, r.at), std::move(r)); };
    wait({e.received,
          {seconds_since(started_, e.received), "→ brick",
           QString::fromStdString(telegram_meaning::of_telegram(e.telegram)), hex_of(e.telegram, e.telegram.size())},
          true});
    if (!e.reply.empty())
        wait({e.replied,
              {seconds_since(started_, e.replied), "← brick", QString::fromStdString(telegram_meaning::of_reply(e)),
               hex_of(e.sent, e.sent_count)},
              false});
}

void telegram_log::show(const row& r)
{
    const auto at = after_its_time(rows_, r.at);
    const int index = static_cast<int>(at - rows_.begin());
    beginInsertRows({}, index, index);
    rows_.insert(at, r);
    endInsertRows();
    telegrams_ += r.telegram;
}

void telegram_log::add_done(sim_exchange::clock::time_point now)
{
    std::size_t due = 0;
    while (due < waiting_.size() && waiting_[due].at <= now)
        ++due;
    if (due == 0)
        return;
    if (rows_.empty() || rows_.back().at <= waiting_.front().at) {
        // The usual case: all of them after the last row shown, in one go.
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(due) - 1);
        for (std::size_t i = 0; i < due; ++i)
            telegrams_ += waiting_[i].telegram;
        rows_.insert(rows_.end(), waiting_.begin(), waiting_.begin() + static_cast<long>(due));
        endInsertRows();
    } else {
        for (std::size_t i = 0; i < due; ++i)
            show(waiting_[i]);
    }
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<long>(due));
    drop_oldest();
}

void telegram_log::drop_oldest()
{
    // The oldest telegrams go, and the replies at the top that answered them.
    std::size_t drop = 0;
    for (; telegrams_ > telegrams_kept; --telegrams_) {
        ++drop;
        while (drop < rows_.size() && !rows_[drop].telegram)
            ++drop;
    }
    if (drop > 0) {
        beginRemoveRows({}, 0, static_cast<int>(drop) - 1);
        rows_.erase(rows_.begin(), rows_.begin() + static_cast<long>(drop));
        endRemoveRows();
    }
}

int telegram_log::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int telegram_log::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant telegram_log::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const row& r = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return r.cells[index.column()];
    if (role == Qt::ForegroundRole && !r.telegram)
        return QBrush(QColor(20, 90, 40));
    return {};
}

QVariant telegram_log::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const char* names[columns] = {"time (s)", "direction", "meaning", "bytes (hex)"};
    return names[section];
}
