// SPDX-License-Identifier: GPL-3.0-or-later
// Where the window fixture makes a COM name lead on Windows under Wine: a
// link in the Wine prefix's dosdevices folder, made by the brick's host.
#include "window_fixture.h"

void window_fixture::publish_port(int com_number, const std::string& device)
{
    server_.publish_port(com_number, device);
}
