/*
 * Hosts one child widget: it reparents the child to itself, sizes it to its contents rect and
 * shows it, and refits it on every resize. is_in_browser_view walks a widget's parent chain
 * looking for a web view.
 */
#include "platform/browser/browser_panel.h"

#include <QWebEngineView>

#include <QResizeEvent>

namespace rx42 {

BrowserPanel::BrowserPanel(QWidget* parent)
    : QWidget(parent)
{
}

void BrowserPanel::set_child_window(QWidget* child)
{
    child_ = child;
    if (child_) {
        child_->setParent(this);
        update_size();
        child_->show();
    }
}

void BrowserPanel::update_size()
{
    if (child_)
        child_->setGeometry(contentsRect());
}

void BrowserPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update_size();
}

bool is_in_browser_view(const QWidget* widget)
{
    // Stops at the first web view ancestor, or once the top-level parent is passed.
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QWebEngineView*>(widget))
            return true;
    }
    return false;
}

}  // namespace rx42
