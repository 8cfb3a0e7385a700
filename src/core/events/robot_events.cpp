/*
 * Registers PurchaseEvent and lists of it with Qt's metatype system when the events object is
 * built.
 */
#include "core/events/robot_events.h"

namespace rx42 {

RobotEvents::RobotEvents(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<PurchaseEvent>();
    qRegisterMetaType<QList<PurchaseEvent>>();
}

}  // namespace rx42
