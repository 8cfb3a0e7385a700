#pragma once

#include <QJsonObject>
#include <QPoint>

namespace rx42 {

// The parameters of DOM.getNodeForLocation for a point of the view: the point in CSS pixels of
// the main frame's viewport (the view's point divided by the page's zoom factor).
QJsonObject dom_location_params(const QPoint& point, double zoom);

}  // namespace rx42
