// When the next frame of an animation is due. Frames are scheduled by deadline: the next one is
// due one delay after the one before was due, not one delay after it was drawn, so the time
// spent drawing does not stretch every interval.
#pragma once

#include <chrono>

namespace orvelo {

using FrameClock = std::chrono::steady_clock;

// The frame after one due at `due` with `delay`, as seen at `now` (after it was drawn and
// shown). Running late by up to one delay keeps the schedule: the next frame comes at once
// and the ones after catch up. Later than that (a sleeping machine, a slow disk, a delay of
// 0), the schedule starts again from `now` rather than racing through frames to catch up.
constexpr FrameClock::time_point next_frame_due(FrameClock::time_point due,
                                                FrameClock::duration delay,
                                                FrameClock::time_point now) {
    const FrameClock::time_point next = due + delay;
    return now - next > delay ? now : next;
}

}  // namespace orvelo
