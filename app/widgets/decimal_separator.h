// SPDX-License-Identifier: GPL-3.0-or-later
// The user's regional decimal separator, for texts written with general_number_text.
#pragma once

// Read on the UI thread; a run is handed the character when it starts.
char user_decimal_separator();
