// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide reply area; zero at start-up, never cleared between reads.
#include "reply_buffer.h"

unsigned char reply_buffer[reply_buffer_size] = {};
