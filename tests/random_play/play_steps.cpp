// SPDX-License-Identifier: GPL-3.0-or-later
// Steps of random play as text and back.
#include "play_steps.h"

#include <sstream>

std::string step_text(const play_step& step)
{
    // An empty limit is written "limit=", keeping the sign to show that the value is empty; other
    // steps without a value are the bare name.
    return step.value.empty() && step.name != "limit" ? step.name : step.name + "=" + step.value;
}

std::string steps_text(const play_steps& steps)
{
    std::string text;
    for (const play_step& step : steps)
        text += (text.empty() ? "" : " ") + step_text(step);
    return text;
}

play_steps parse_steps(const std::string& text)
{
    play_steps steps;
    std::istringstream words(text);
    std::string word;
    while (words >> word) {
        // Only the first equals sign splits, so later ones stay in the value; "limit=" gives an
        // empty value.
        const auto equals = word.find('=');
        if (equals == std::string::npos)
            steps.push_back({word, {}});
        else
            steps.push_back({word.substr(0, equals), word.substr(equals + 1)});
    }
    return steps;
}
