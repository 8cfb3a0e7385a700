#pragma once

#include "platform/inspection/resource_headers.h"

#include <QObject>
#include <QString>

#include <vector>

namespace rx42 {

class InspectionChannel;

// The headers of the requests and responses of the inspected page's main frame, from the
// channel's Network domain (enabled here, headers only), reported through a
// ResourceHeaderTracker. The domain is renewed every few hundred requests, so that the page's
// renderer lets go of its records of a page that polls for days.
class MainFrameHeaders final : public QObject {
    Q_OBJECT
public:
    // Requests of `ignored_scheme` (the program's own) are not reported.
    MainFrameHeaders(InspectionChannel& channel, const QString& ignored_scheme);
    ~MainFrameHeaders() override;

    // How many requests the Network domain follows before it is renewed (a few hundred kB of
    // the page renderer's memory).
    static constexpr int kRequestsPerRenewal = 500;

signals:
    // The latest request or response of the main frame, on the window thread in order with the
    // channel's replies and events.
    void request_headers(const rx42::ResourceHeaders& headers);
    void response_headers(const rx42::ResourceHeaders& headers);

private:
    void ready();
    void request_sent();

    InspectionChannel& channel_;
    ResourceHeaderTracker tracker_;
    QString last_target_id_;  // of the page the reports follow
    int requests_since_renewal_ = 0;
    std::vector<int> subscriptions_;
};

}  // namespace rx42
