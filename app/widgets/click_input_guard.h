// SPDX-License-Identifier: GPL-3.0-or-later
// While a click's steps are under way, the operator's presses, clicks and
// keys are dropped, never kept for later: kept, they would reach the controls as the
// click leaves them (a click on the greyed Forward during Connect would start
// a run once Connect has enabled it). Releases of presses made before the
// click still go through, so a drive button held down still learns of its
// release, and so do focus changes and window deactivation. A stop always
// gets through: a press on one of the stops given (Stop, Exit), Space on one
// of them focused, and Escape. The busy cursor shows meanwhile.
#pragma once

#include <initializer_list>

class QWidget;
class dropped_input;

class click_input_guard {
public:
    explicit click_input_guard(std::initializer_list<QWidget*> stops);
    ~click_input_guard();
    click_input_guard(const click_input_guard&) = delete;
    click_input_guard& operator=(const click_input_guard&) = delete;

private:
    // Outlives the guard until the releases of the presses it dropped have come.
    dropped_input* dropping_;
};
