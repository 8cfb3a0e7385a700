#pragma once

class QValueAxis;

namespace rx42 {

// A count axis from 0 to at least `top` whose ticks fall on whole numbers only (0, 1, 2 ... or 0,
// 5, 10 ...; never 0, 1, 3, 4, 6): the step is 1, 2 or 5 times a power of ten, so that at most
// six intervals are shown, and the range ends on a tick.
void set_whole_number_ticks(QValueAxis* axis, double top);

}  // namespace rx42
