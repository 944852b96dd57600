// Styles for single controls whose toolkit look or feel differs from the
// window's own: each wraps the application's style and changes one thing.
#pragma once

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLabel;
class QObject;

// A click anywhere in a check box's rectangle toggles it, and the whole
// rectangle is its area for accessibility tools.
void take_clicks_anywhere(QObject* owner, std::initializer_list<QCheckBox*> boxes);

// The entries of a drop-down list's popup are 13 pixels high.
void use_short_items(QObject* owner, std::initializer_list<QComboBox*> lists);

// The labels are drawn as enabled, also inside a disabled box.
void draw_as_enabled(QObject* owner, std::initializer_list<QLabel*> labels);
