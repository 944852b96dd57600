// SPDX-License-Identifier: GPL-3.0-or-later
// The window's banner and button glyphs as pixels, decoded from app/pictures/
// when the program is built (embed_pictures), so the window shows them without
// reading an image file or loading an image plugin at start-up.
#pragma once

#include <cstdint>

struct picture_pixels {
    int width;
    int height;
    // Every alpha is 0xff.
    bool opaque;
    // Premultiplied ARGB, one 32-bit value a pixel, row after row.
    const std::uint32_t* argb;
};

extern const picture_pixels banner_picture;     // 800 x 100, from banner.jpg
extern const picture_pixels arrow_up_picture;   // 17 x 17
extern const picture_pixels arrow_down_picture; // 17 x 17
extern const picture_pixels stop_picture;       // 25 x 25
