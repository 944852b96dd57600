// SPDX-License-Identifier: GPL-3.0-or-later
// One exchange on the link: the telegram out, its reply back as a value.
#include "exchange.h"

namespace {

void send_after_stale_input(serial_link* link, const unsigned char* bytes, int count)
{
    // A reply that came in after its read had ended would otherwise be read
    // as the start of this one.
    link->discard_input();
    link->write(bytes, count);
}

} // namespace

reply request(serial_link* link, const telegram& t, int reply_count)
{
    return request(link, t.data(), t.size(), reply_count);
}

reply request(serial_link* link, const unsigned char* bytes, int count, int reply_count)
{
    send_after_stale_input(link, bytes, count);
    return link->read_reply(reply_count);
}

void send_request(serial_link* link, const telegram& t)
{
    send_after_stale_input(link, t.data(), t.size());
}

void send_request_behind(serial_link* link, const telegram& t)
{
    link->write(t.data(), t.size());
}

int send(serial_link* link, const telegram& t)
{
    return link->write(t.data(), t.size());
}
