// SPDX-License-Identifier: GPL-3.0-or-later
// TForm1's readings over time: the chart window and the recording to a CSV
// file, reached by the window's context menu and a shortcut each without a
// control of their own, so the window looks as it always did.
#include "mainform.h"

#include "chart_window.h"
#include "reading_log.h"
#include "reading_recorder.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <optional>

namespace {

// How often a recording is looked at for a row it could not write.
constexpr int recording_look_ms = 250;

void show_recording_error(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Record readings"), text, QMessageBox::Ok, parent);
    box.exec();
}

// Right of the window, else left of it or below, where the screen has room
// for the whole chart; with no room beside the window, the window system
// places it, rather than over the controls or off the screen.
std::optional<QPoint> place_beside(const QRect& window, const QSize& size, const QRect& screen)
{
    constexpr int gap = 8;
    const QPoint right(window.right() + gap, window.top());
    if (screen.isEmpty())
        return right;
    for (const QPoint at : {right, QPoint(window.left() - gap - size.width(), window.top()),
                            QPoint(window.left(), window.bottom() + gap)})
        if (screen.contains(QRect(at, size)))
            return at;
    return std::nullopt;
}

} // namespace

void TForm1::report_reading(reading_report report)
{
    readings_->report(std::move(report));
}

void TForm1::add_reading_actions()
{
    chart_action = new QAction(QStringLiteral("Chart"), this);
    chart_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    connect(chart_action, &QAction::triggered, this, &TForm1::show_chart);
    record_action = new QAction(QStringLiteral("Record readings…"), this);
    record_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(record_action, &QAction::triggered, this, &TForm1::record_readingsClick);
    stop_recording_action = new QAction(QStringLiteral("Stop recording"), this);
    stop_recording_action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    stop_recording_action->setEnabled(false);
    connect(stop_recording_action, &QAction::triggered, this, &TForm1::stop_recording);
    // Added to the window, so the shortcuts work without the menu open.
    addActions({chart_action, record_action, stop_recording_action});
    auto* look = new QTimer(this);
    look->setInterval(recording_look_ms);
    connect(look, &QTimer::timeout, this, &TForm1::watch_recording);
    look->start();
}

// Only on the window's background: its frames, labels and banner. A right
// press on a control stays that control's (a drive button drives with any
// button held), and the text boxes keep their own menu.
void TForm1::contextMenuEvent(QContextMenuEvent* event)
{
    QWidget* under = childAt(event->pos());
    if (under && !qobject_cast<QGroupBox*>(under) && !qobject_cast<QLabel*>(under)) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.addActions({chart_action, record_action, stop_recording_action});
    menu.exec(event->globalPos());
}

void TForm1::start_as_asked(bool chart, std::shared_ptr<reading_recorder> recording)
{
    if (recording)
        record_with(std::move(recording));
    if (chart)
        show_chart();
}

// Beside the main window, or brought to the front when already open. It
// leaves the keyboard to the main window: a drive held there goes on. A
// window of the main window's own, it closes with it and never keeps the
// program going on its own.
void TForm1::show_chart()
{
    if (!chart_) {
        chart_ = new chart_window(readings_, this);
        chart_->setAttribute(Qt::WA_DeleteOnClose);
        chart_->setAttribute(Qt::WA_ShowWithoutActivating);
        if (const std::optional<QPoint> at = place_beside(frameGeometry(), chart_->frameGeometry().size(),
                                                          screen() ? screen()->availableGeometry() : QRect()))
            chart_->move(*at);
    }
    chart_->show();
    chart_->raise();
}

chart_window* TForm1::chart() const
{
    return chart_;
}

void TForm1::record_readingsClick()
{
    // The dialog asks before it lets an existing file be chosen.
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Record readings"),
                                                      QStringLiteral("readings.csv"),
                                                      QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path.isEmpty())
        record_to(path);
}

bool TForm1::record_to(const QString& path)
{
    reading_recorder::opened file = reading_recorder::open(path.toStdString());
    if (!file.recorder) {
        show_recording_error(this, QString::fromStdString(file.error));
        return false;
    }
    record_with(std::move(file.recorder));
    return true;
}

void TForm1::record_with(std::shared_ptr<reading_recorder> recording)
{
    stop_recording();
    recorder_ = std::move(recording);
    readings_->subscribe(recorder_);
    record_action->setEnabled(false);
    stop_recording_action->setEnabled(true);
}

// The rows queued so far are written before the file closes.
void TForm1::stop_recording()
{
    if (!recorder_)
        return;
    readings_->unsubscribe(recorder_.get());
    recorder_.reset();
    record_action->setEnabled(true);
    stop_recording_action->setEnabled(false);
}

// Left out while a click exchanges: its box would come between the click's steps.
void TForm1::watch_recording()
{
    if (!recorder_ || clicks_under_way_ > 0)
        return;
    const std::string failure = recorder_->failure();
    if (failure.empty())
        return;
    stop_recording();
    show_recording_error(this, QString::fromStdString(failure) + QStringLiteral("\nThe recording has stopped."));
}
