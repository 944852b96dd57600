// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick of the window fixture on Linux: served in the test's
// own process, on a pseudo-terminal.
#pragma once

#include "sim_server.h"

using fixture_server = sim_server;
using fixture_brick = sim_brick;
