// SPDX-License-Identifier: GPL-3.0-or-later
// One exchange on the link: a telegram that wants a reply goes out, and its
// reply comes back as a value the caller decodes.
#pragma once

#include "reply.h"
#include "serial_link.h"
#include "telegram.h"

// The telegram out and its reply read, in one request. Input left
// waiting by an earlier late reply is dropped first; the read ends with the
// reply's frame, reply_count being the most it may take.
reply request(serial_link* link, const telegram& t, int reply_count);
// The same for a telegram given as bytes.
reply request(serial_link* link, const unsigned char* bytes, int count, int reply_count);
// The first half of request: the stale input dropped and the telegram sent.
// Its reply is read later in the same request with link->read_reply.
void send_request(serial_link* link, const telegram& t);
// A telegram that goes out right behind another's, before that one's reply is
// read: the input is not dropped, since that reply is on its way. The replies
// are read in the order of their telegrams, in the same request.
void send_request_behind(serial_link* link, const telegram& t);
// A telegram that wants no reply; the result of the write.
int send(serial_link* link, const telegram& t);
