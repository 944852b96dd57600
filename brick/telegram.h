// One exchange on the link: send a telegram that wants a reply and read it,
// and whether that reply may be decoded at all.
#pragma once

#include "serial_link.h"

// The caller holds the link's lock from here through decoding the reply.
// Input left waiting by an earlier late reply is dropped first; the read ends
// with the reply's frame, reply_count being the most it may take.
unsigned char* request(serial_link* link, const unsigned char* telegram, int count, int reply_count);
// The first half of request: the stale input dropped and the telegram sent.
// Its reply is read later with link->read_reply, the lock held all along.
void send_request(serial_link* link, const unsigned char* telegram, int count);
// A telegram that goes out right behind another's, before that one's reply is
// read: the input is not dropped, since that reply is on its way. The replies
// are read in the order of their telegrams, the lock held all along.
void send_request_behind(serial_link* link, const unsigned char* telegram, int count);

// The last reply came whole, reaches offset size - 1 (at least 4) and answers the command
// code. A reply that is missing or cut short decodes to nothing (reply_buffer
// still holds older bytes), and neither does one to another telegram.
bool reply_holds(const serial_link* link, int size, unsigned char command);
