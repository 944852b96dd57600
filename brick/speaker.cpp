// SPDX-License-Identifier: GPL-3.0-or-later
// Tones on the brick's loudspeaker.
#include "speaker.h"

#include "exchange.h"

int speaker::play_tone(int frequency_hz, int duration_ms)
{
    return send(link, telegram(telegram_kind::no_reply, command_code::play_tone).put16(frequency_hz).put16(duration_ms));
}
