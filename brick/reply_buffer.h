// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide area every reply is copied into; callers decode fixed
// offsets of it at once, while they hold the link's lock.
#pragma once

constexpr int reply_buffer_size = 64;
extern unsigned char reply_buffer[reply_buffer_size];
