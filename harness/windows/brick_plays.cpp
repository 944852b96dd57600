// Faults played by the simulated brick that sim_host serves from Linux.
#include "brick_plays.h"

void cut_replies_after(fixture_brick& brick, int answered, int bytes)
{
    brick.cut_replies_after(answered, bytes);
}
