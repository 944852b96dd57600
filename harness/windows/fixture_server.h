// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated brick of the window fixture on Windows (under Wine): served
// from Linux by sim_host, reached over a local connection (remote_sim.h).
#pragma once

#include "remote_sim.h"

using fixture_server = remote_sim_server;
using fixture_brick = remote_sim_brick;
