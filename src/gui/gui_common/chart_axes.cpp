/*
 * Sets a value axis to run from zero to a whole-number tick, choosing a 1, 2 or 5 step times a
 * power of ten so that at most six intervals show.
 */
#include "gui/gui_common/chart_axes.h"

#include <QValueAxis>

#include <cmath>

namespace rx42 {

void set_whole_number_ticks(QValueAxis* axis, double top)
{
    // A top below 1, zero or negative included, still gives a range of 0 to 1.
    const double highest = std::max(1.0, std::ceil(top));
    double step = 1;
    // Example: top 37 gives 37, 19 and 8 intervals for steps 1, 2 and 5; step 10 gives 4, so the
    // range is 0 to 40.
    for (double power = 1;; power *= 10) {
        const double steps[] = {power, 2 * power, 5 * power};
        bool found = false;
        for (const double candidate : steps) {
            if (std::ceil(highest / candidate) <= 6) {
                step = candidate;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    const double end = std::ceil(highest / step) * step;
    axis->setRange(0, end);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setMinorTickCount(0);
    axis->setLabelFormat(QStringLiteral("%d"));
}

}  // namespace rx42
