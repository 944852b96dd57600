// SPDX-License-Identifier: GPL-3.0-or-later
// The status box's hint, put together from its parts.
#include "status_hint.h"

#include <QStringList>
#include <QWidget>

status_hint::status_hint(std::vector<QWidget*> shown_on) : shown_on_(std::move(shown_on)) {}

void status_hint::set(part which, const QString& text)
{
    if (parts_[index(which)] == text)
        return;
    parts_[index(which)] = text;
    show();
}

// A port that did not open was answered by no brick: its reason stands in
// for the last answer, which would tell of an older connection.
void status_hint::show()
{
    QStringList lines;
    for (const part which : {part::open_failure, part::stops, part::last_answer}) {
        if (which == part::last_answer && !text(part::open_failure).isEmpty())
            continue;
        if (!text(which).isEmpty())
            lines << text(which);
    }
    const QString hint = lines.join(QLatin1Char('\n'));
    for (QWidget* widget : shown_on_)
        if (widget->toolTip() != hint)
            widget->setToolTip(hint);
}
