#pragma once

#include "platform/inspection/resource_headers.h"

#include <QString>

#include <vector>

namespace rx42 {

class InspectionChannel;

// The headers of the requests and responses of the inspected page's main frame, from the
// channel's Network domain (enabled here, headers only), reported through a
// ResourceHeaderTracker. The domain is renewed every few hundred requests, so that the page's
// renderer lets go of its records of a page that polls for days.
class MainFrameHeaders {
public:
    using Report = ResourceHeaderTracker::Report;

    // Requests of `ignored_scheme` (the program's own) are not reported.
    MainFrameHeaders(InspectionChannel& channel, Report on_request, Report on_response, const QString& ignored_scheme);
    ~MainFrameHeaders();
    MainFrameHeaders(const MainFrameHeaders&) = delete;
    MainFrameHeaders& operator=(const MainFrameHeaders&) = delete;

    // How many requests the Network domain follows before it is renewed (a few hundred kB of
    // the page renderer's memory).
    static constexpr int kRequestsPerRenewal = 500;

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
