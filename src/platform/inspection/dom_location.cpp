/*
 * Divides the point by the zoom, a non-positive zoom counting as 1: (300, 150) at zoom 1.5 gives x
 * 200, y 100.
 */
#include "platform/inspection/dom_location.h"

namespace rx42 {

QJsonObject dom_location_params(const QPoint& point, double zoom)
{
    if (zoom <= 0.0)
        zoom = 1.0;
    return QJsonObject{{"x", int(point.x() / zoom)},
                       {"y", int(point.y() / zoom)},
                       {"includeUserAgentShadowDOM", false},
                       {"ignorePointerEventsNone", true}};
}

}  // namespace rx42
