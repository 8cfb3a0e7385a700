#pragma once

#include <QPoint>
#include <QPointer>

class QWebEnginePage;
class QWebEngineView;

namespace rx42 {

class BrowserPanel;
class InspectionChannel;

// The visible developer tools of a browser component: shown in a panel, they carry the
// component's inspection channel while they are open (InspectionChannel::open_front_end), and
// select the element at a point of the inspected view.
class DeveloperTools {
public:
    explicit DeveloperTools(InspectionChannel& channel);
    ~DeveloperTools();
    DeveloperTools(const DeveloperTools&) = delete;
    DeveloperTools& operator=(const DeveloperTools&) = delete;

    // Shows the tools of the channel's page in `panel`, filling it (moved there from another
    // panel).
    void show(BrowserPanel& panel);
    // Closes the tools shown in `panel` (any panel: nullptr).
    void close(BrowserPanel* panel);
    bool shown() const { return !view_.isNull(); }
    // The inspected browser goes: the tools go with it, `inspected_page` (when still there) let
    // go of first.
    void discard(QWebEnginePage* inspected_page);
    // Selects the element at `point` of the view in the tools once they have loaded; without
    // the channel, only at the position of the view's last context menu (all Qt WebEngine 6.4
    // can do).
    void inspect_element_at(QWebEngineView& inspected, const QPoint& point);

private:
    InspectionChannel& channel_;
    // The tools' view; the panel they are shown in is its parent.
    QPointer<QWebEngineView> view_;
};

}  // namespace rx42
