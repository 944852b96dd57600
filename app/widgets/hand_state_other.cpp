// SPDX-License-Identifier: GPL-3.0-or-later
// A platform whose devices the program cannot ask: the hand is unknown, and
// a hold ends by its events alone.
#include "hand_state.h"

hand key_hand(device_key)
{
    return hand::unknown;
}

hand button_hand(Qt::MouseButton)
{
    return hand::unknown;
}
