#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the hand-made seeds of the fuzz targets into corpus/<target>/.
Each seed is one case the target's input format spells out by hand; files
the fuzzer found are kept beside them under their own names."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(bytes(data))


# --- link_replies: an operation byte, its arguments, and for every telegram
# written the brick's answer: a control byte (chunk count; 5 << 5 hang up
# after, 6 << 5 the write is lost, 7 << 5 it fails), then delay and bytes per chunk.

def answer(*chunks, event=0):
    out = [event << 5 | len(chunks)]
    for delay, data in chunks:
        out += [delay, len(data)] + list(data)
    return out


def frame(command, status, data=()):
    body = [0x02, command, status] + list(data)
    return [len(body), 0] + body


NONE = answer()
battery_reply = frame(0x0B, 0, [0x30, 0x1E])
status_ready = frame(0x0E, 0, [1])
status_busy = frame(0x0E, 0x20, [0])
status_channel_busy = frame(0x0E, 0xE0, [0])


def bus_read_reply(distance):
    return frame(0x10, 0, [1, distance] + [0] * 15)


def output_state_reply(port, block):
    return frame(0x06, 0, [port, 70, 7, 1, 100, 0x20] + list(struct.pack('<iiii', 0, block, block, block)))


def battery(reply=battery_reply, delay=5):
    return [0] + answer((delay, reply))


def read_distance(distance, busy=0):
    polls = [answer((2, status_busy))] * busy
    return ([13] + NONE + sum(polls, []) + answer((2, status_ready)) + NONE
            + answer((2, status_ready)) + answer((3, bus_read_reply(distance))))


def initialise(distance):
    return [14] + NONE + read_distance(distance)[1:] * 3 + NONE


def position(block):
    return [6] + answer((4, output_state_reply(0, block)))


link = {
    'connect': battery() + [3] + NONE + [1, 1, 0x2C, 0x01] + NONE + [1, 0, 0xE8, 0x03, 0x2C, 0x01] + NONE + initialise(80) + position(0),
    'drive_and_read': [2, 70] + NONE + read_distance(42) + position(400) + [7] + answer((4, output_state_reply(0, 10000))) + NONE,
    'busy_polling': read_distance(30, busy=3) + [12, 0x42] + NONE + answer((2, status_channel_busy)) + answer((2, status_ready)) + answer((2, bus_read_reply(255))),
    'busy_past_the_bound': [13] + NONE + answer((128 + 3, status_busy)) * 12,
    'silent_brick': [0] + NONE + [9] + NONE + [6] + NONE + [13] + NONE + NONE,
    'reply_cut_short': battery(battery_reply[:5]) + [9] + answer((1, status_ready[:4])) + [5] + answer((1, output_state_reply(1, 7)[:20])),
    'late_reply': battery(delay=128 + 12) + battery() + [9] + answer((128 + 11, status_ready)) + [9] + answer((1, status_ready)),
    'chunks_and_gaps': [9] + answer((1, status_ready[:1]), (50, status_ready[1:3]), (150, status_ready[3:])) + [0] + answer((1, battery_reply[:2]), (127, battery_reply[2:4]), (128 + 5, battery_reply[4:])),
    'noise_and_raw_reads': [0] + answer((1, battery_reply + [0xAA, 0x55, 1, 2, 3])) + [17, 8] + [17, 0] + [17, 0xFF] + [17, 100] + [11] + answer((1, bus_read_reply(9) + [7, 7])),
    'empty_frame': battery([0, 0]) + [9] + answer((1, [1, 0, 2])),
    'reply_longer_than_its_read': battery(frame(0x0B, 0, [1] * 20)) + [9] + answer((1, frame(0x0E, 0, [1] * 4))),
    'hang_up': battery(delay=3)[:1] + answer((3, battery_reply), event=5) + [19, 1] + [0] + [18, 0] + battery(),
    'hang_up_mid_reply': [5] + answer((3, output_state_reply(0, 5)[:10]), event=5) + [17, 20] + [18, 0] + position(5),
    'write_lost_and_failed': [0] + answer(event=6) + [0] + [18, 0] + [9] + answer(event=7) + [18, 1] + [0] + [18, 0] + battery(),
    'silent_in_a_scope': [19, 0, 5] + [0] + NONE + [13] + NONE + [9] + NONE + [6] + NONE + battery(),
    'distance_second_poll_silent': [13] + NONE + answer((2, status_ready)) + NONE + NONE,
    'distance_bus_read_cut': [13] + NONE + answer((2, status_ready)) + NONE + answer((2, status_ready)) + answer((3, bus_read_reply(9)[:6])),
    'ports_and_bus_writes': [16, 1, 2] + [16, 0, 3] + [10, 17] + [1] * 17 + [5] + [10, 3, 2, 0x41, 1, 0] + NONE + [8, 0x0B] + NONE + [15, 1] + NONE + [4, 1] + NONE + [4, 0, 1] + NONE,
}
for name, data in link.items():
    write('link_replies', name, data)

# --- sim_telegrams: options (battery, walls, ports, busy count, faults, seed),
# then chunks of a delay and bytes.


def options(battery=7800, front=240, back=160, busy=0, faults=0, extra=(), seed=1):
    return list(struct.pack('<hHH', battery, front, back)) + [0, 0, 0, busy, faults] + list(extra) + [seed]


def chunks(data, size, delay=0):
    out = []
    for i in range(0, len(data), size):
        piece = data[i:i + size]
        out += [delay, len(piece)] + piece
    return out


def telegram(kind, command, *params):
    body = [kind, command] + list(params)
    return [len(body), 0] + body


connect = (telegram(0, 0x0B) + telegram(0x80, 0x05, 0, 0x0B, 0) + telegram(0x80, 0x0F, 0, 3, 0, 2, 0x41, 1)
           + telegram(0, 0x0E, 0) + telegram(0x80, 0x0F, 0, 2, 1, 2, 0x42) + telegram(0, 0x0E, 0) + telegram(0, 0x10, 0))
drive = (telegram(0x80, 0x04, 0, 70, 7, 1, 100, 0x20, 0, 0, 0, 0, 0) + telegram(0, 0x06, 0)
         + telegram(0x80, 0x0A, 0, 1) + telegram(0x80, 0x03, 0xE8, 3, 0x2C, 1))
odd = (telegram(0, 0x0E) + telegram(0, 0x06, 7) + telegram(0, 0x04, 0) + telegram(0, 0x55) + telegram(1, 0x0B)
       + telegram(0, 0x0F, 0, 20, 0) + telegram(0, 0x10, 3) + [0xFF, 0xFF, 0x00] + telegram(0, 0x0B))

sim = {
    'connect_whole': options() + chunks(connect, 39),
    'connect_byte_by_byte': options() + chunks(connect, 1),
    'drive_for_ten_seconds': options() + chunks(drive[:15], 15) + [128 + 100, 0] + chunks(telegram(0, 0x06, 0), 5, delay=128 + 100),
    'reverse_with_tacho_limit': options(front=50) + chunks(telegram(0x80, 0x04, 0, 0x9C, 7, 1, 100, 0x20, 0x10, 0x27, 0, 0, 0) + telegram(0, 0x06, 0), 20) + chunks(telegram(0, 0x06, 0), 5, delay=128 + 120),
    'noise_before_telegrams': options() + chunks([0x00, 0xFF, 0x03, 0x40, 0x00] + connect, 13),
    'stale_half_telegram': options() + chunks(connect[:3], 3) + chunks(connect, 16, delay=101),
    'refused_telegrams': options(battery=-500) + chunks(odd, 17),
    'busy_sensor': options(busy=3, faults=0x01) + chunks(connect + connect, 30),
    'garbage_replies': options(faults=0x02, seed=9) + chunks(connect, 20),
    'cut_and_noise': options(faults=0x04 | 0x08, extra=[3, 2]) + chunks(connect + drive, 25),
    'silent_and_hang_up': options(faults=0x10 | 0x20, extra=[2, 4]) + chunks(connect + drive, 12),
    'scripted_readings': options(faults=0x40, extra=[3, 50, 35, 21]) + chunks(connect + connect + connect, 39),
}
for name, data in sim.items():
    write('sim_telegrams', name, data)

# --- text_conversions: a case byte, then its input.
text = {
    'integer_decimal': [0] + list(b'30'),
    'integer_blanks_and_sign': [0] + list(b'  -2147483648'),
    'integer_too_large': [0] + list(b'2147483648'),
    'integer_hex_pattern': [0] + list(b'$FFFFFFFF'),
    'integer_hex_leading_zeros': [0] + list(b'0x000000007FFFFFFF'),
    'integer_line_break': [0] + list(b'12\n'),
    'integer_prefix_alone': [0] + list(b'0x'),
    'integer_text': [1] + list(struct.pack('<i', -2147483648)),
    'limit_15_cm': [2] + list(struct.pack('<i', 15)),
    'limit_80_in': [2] + list(struct.pack('<i', 80)),
    'limit_minus_one': [2] + list(struct.pack('<i', -1)),
    # 30 cm, 201 cm (refused), inches, 80 in, 0, centimetres, 10 cm
    'limit_bounds': [3] + [1, 2] + list(b'30') + [1, 3] + list(b'201') + [0, 1] + [1, 2] + list(b'80') + [1, 1] + list(b'0') + [0, 0] + [1, 2] + list(b'10'),
    'general_inch_reading': [4] + list(struct.pack('<d', 25 * 0.39370000362396240234375)) + [1],
    'general_half_up': [4] + list(struct.pack('<d', 1234567890123445.0)) + [0],
    'readout_negative_zero': [5] + list(struct.pack('<d', -0.25)) + [0],
    'readout_half_even': [5] + list(struct.pack('<d', 2.5)) + [0],
    'readout_two_places': [5] + list(struct.pack('<d', 9.842499732971191)) + [2],
    'readout_odd_format': [5] + list(struct.pack('<d', 1.5)) + [200] + list(b'%.2e'),
    'length_100_counts': [6] + list(struct.pack('<i', 100)) + [0],
    'length_in_inches': [6] + list(struct.pack('<i', -12345)) + [1],
}
for name, data in text.items():
    write('text_conversions', name, data)

# --- com_names: a case byte (0: a number for the link name), then the name.
names = {
    'com1_linked': b'\\\\.\\COM1', 'com255_any_case': b'\\\\.\\cOm255', 'com3_falls_back': b'\\\\.\\COM3',
    'com256': b'\\\\.\\COM256', 'com07': b'\\\\.\\COM07', 'com_without_number': b'\\\\.\\COM',
    'bare_com5': b'COM5', 'dot_dot': b'\\\\.\\COM1/../../etc', 'device_path': b'/dev/ttyUSB0',
}
for name, data in names.items():
    write('com_names', name, [1] + list(data))
write('com_names', 'link_name_of_a_number', [0] + list(struct.pack('<i', 200)))
