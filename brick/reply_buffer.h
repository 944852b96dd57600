// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide area the link copies every read into. The devices decode the reply value a read returns instead; only
// ls_read hands out a place in it.
#pragma once

#include "telegram_codes.h"

constexpr int reply_buffer_size = largest_reply_size;
extern unsigned char reply_buffer[reply_buffer_size];
