// Tones on the brick's loudspeaker.
#include "speaker.h"

int speaker::play_tone(int frequency_hz, int duration_ms)
{
    const unsigned char telegram[] = {
        0x06, 0x00, 0x80, 0x03,
        static_cast<unsigned char>(frequency_hz), static_cast<unsigned char>(frequency_hz >> 8),
        static_cast<unsigned char>(duration_ms), static_cast<unsigned char>(duration_ms >> 8),
    };
    return link->write(telegram, sizeof telegram);
}
