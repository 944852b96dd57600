// Faults the simulated brick plays on cue, watching the telegrams it gets.
// One file per platform (posix/brick_plays.cpp in the brick's own process,
// windows/brick_plays.cpp asking the brick's host to play it).
#pragma once

#include "fixture_server.h"

// The brick answers its next answered telegrams whole, then cuts every reply
// to its first bytes.
void cut_replies_after(fixture_brick& brick, int answered, int bytes);
