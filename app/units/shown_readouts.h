// SPDX-License-Identifier: GPL-3.0-or-later
// What each readout memo shows, kept as the reading it was written from, so a
// change of unit writes every value on show again in the new unit and format.
// UI thread only.
#pragma once

#include <map>
#include <string>

class memo;

struct shown_reading {
    enum class kind {
        distance,     // a reading on demand, scaled in double precision
        run_distance, // a drive run's, scaled and stored in single precision first
        length,       // a block tacho count
    };
    kind what;
    int raw; // centimetres or counts
};

class shown_readouts {
public:
    void shown(memo* display, shown_reading reading);
    // The memo shows something no unit changes ("-", Reset's "0").
    void forget(memo* display);
    // Writes every value on show again, as a new reading in the unit now in force would show.
    void rewrite_all() const;

private:
    std::map<memo*, shown_reading> shown_;
};

// The readout text of a reading in the unit now in force.
std::string readout_text(const shown_reading& reading);
