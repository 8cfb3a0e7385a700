/*
 * Resizes a panel by dragging. A left-button press records the global x and the panel's width,
 * each move sets the width to that width plus the distance moved leftward, and the release ends
 * the drag.
 */
#include "gui/widgets/dock_splitter.h"

#include <QMouseEvent>

namespace rx42 {

DockSplitter::DockSplitter(QWidget* panel, QWidget* parent)
    : QFrame(parent)
    , panel_(panel)
{
    setCursor(Qt::SplitHCursor);
    setFrameShape(QFrame::NoFrame);
}

void DockSplitter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !panel_)
        return QFrame::mousePressEvent(event);
    dragging_ = true;
    press_x_ = int(event->globalPosition().x());
    press_width_ = panel_->width();
}

void DockSplitter::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_ || !panel_)
        return QFrame::mouseMoveEvent(event);
    // Example: a press at x=500 with width 300, then a move to x=450, gives moved_left 50 and
    // width 350; moving right past x=800 gives 0.
    const int moved_left = press_x_ - int(event->globalPosition().x());
    panel_->setFixedWidth(qMax(0, press_width_ + moved_left));
}

void DockSplitter::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QFrame::mouseReleaseEvent(event);
}

}  // namespace rx42
