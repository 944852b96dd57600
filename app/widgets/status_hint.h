// SPDX-License-Identifier: GPL-3.0-or-later
// The status box's hint (its tooltip), which three things tell of: why the
// port did not open, a stop the brick has not confirmed, and when the brick
// last answered. Each sets its own part; the hint shows them together, so
// none overwrites another.
#pragma once

#include <QString>

#include <array>
#include <vector>

class QWidget;

class status_hint {
public:
    enum class part { open_failure, stops, last_answer };

    // The widgets that show the status: each gets the whole hint.
    explicit status_hint(std::vector<QWidget*> shown_on);

    void set(part which, const QString& text);
    const QString& text(part which) const { return parts_[index(which)]; }

private:
    static std::size_t index(part which) { return static_cast<std::size_t>(which); }
    void show();

    const std::vector<QWidget*> shown_on_;
    std::array<QString, 3> parts_;
};
