// One exchange on the link: the telegram out, its reply into reply_buffer.
#include "telegram.h"

unsigned char* request(serial_link* link, const unsigned char* telegram, int count, int reply_count)
{
    std::lock_guard guard(link->lock());
    send_request(link, telegram, count);
    return link->read_reply(reply_count);
}

void send_request(serial_link* link, const unsigned char* telegram, int count)
{
    std::lock_guard guard(link->lock());
    // A reply that came in after its read had ended would otherwise be read
    // as the start of this one.
    link->discard_input();
    link->write(telegram, count);
}

void send_request_behind(serial_link* link, const unsigned char* telegram, int count)
{
    link->write(telegram, count);
}

bool reply_holds(const serial_link* link, int size, unsigned char command)
{
    constexpr unsigned char reply_kind = 0x02;
    // Offsets 2 and 3: the kind and the command code the reply answers.
    return link->reply_was_whole() && link->byte_count >= static_cast<std::uint32_t>(size)
           && reply_buffer[2] == reply_kind && reply_buffer[3] == command;
}
