// One exchange on the link: send a telegram that wants a reply and read it.
#pragma once

#include "serial_link.h"

// The caller holds the link's lock from here through decoding the reply.
// Input left waiting by an earlier late reply is dropped first.
unsigned char* request(serial_link* link, const unsigned char* telegram, int count, int reply_count);
