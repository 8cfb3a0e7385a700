#include "platform/inspection/main_frame_headers.h"

#include "platform/inspection/inspection_channel.h"

#include <QJsonObject>

namespace rx42 {

MainFrameHeaders::MainFrameHeaders(InspectionChannel& channel, const QString& ignored_scheme)
    : channel_(channel)
{
    connect(&tracker_, &ResourceHeaderTracker::request_reported, this, &MainFrameHeaders::request_headers);
    connect(&tracker_, &ResourceHeaderTracker::response_reported, this, &MainFrameHeaders::response_headers);
    // Headers only: the runtime keeps no bodies or post data for the channel. The visible
    // developer tools keep what their network panel shows.
    channel.enable_domain(QStringLiteral("Network.enable"),
                          QJsonObject{{"maxTotalBufferSize", 0}, {"maxResourceBufferSize", 0}, {"maxPostDataSize", 0}},
                          QJsonObject{{"maxPostDataSize", 65536}});
    tracker_.ignore_scheme(ignored_scheme);
    connect(&channel, &InspectionChannel::channel_ready, this, &MainFrameHeaders::ready);
    subscriptions_.push_back(channel.subscribe(QStringLiteral("Network.requestWillBeSent"), [this](const QJsonObject& params) {
        tracker_.request_will_be_sent(params);
        request_sent();
    }));
    subscriptions_.push_back(channel.subscribe(QStringLiteral("Network.requestWillBeSentExtraInfo"),
                                               [this](const QJsonObject& params) { tracker_.request_extra_info(params); }));
    subscriptions_.push_back(channel.subscribe(QStringLiteral("Network.responseReceived"),
                                               [this](const QJsonObject& params) { tracker_.response_received(params); }));
    subscriptions_.push_back(channel.subscribe(QStringLiteral("Network.responseReceivedExtraInfo"),
                                               [this](const QJsonObject& params) { tracker_.response_extra_info(params); }));
}

MainFrameHeaders::~MainFrameHeaders()
{
    for (int subscription : subscriptions_)
        channel_.unsubscribe(subscription);
}

void MainFrameHeaders::ready()
{
    // Re-attached to the same page (the developer tools opened or closed): the requests under way
    // are still the same.
    if (channel_.target_id() != last_target_id_) {
        tracker_.reset();
        last_target_id_ = channel_.target_id();
    }
    tracker_.set_main_frame(channel_.target_id());
}

void MainFrameHeaders::request_sent()
{
    // The page's renderer keeps a record of every request while the domain is enabled.
    if (++requests_since_renewal_ >= kRequestsPerRenewal) {
        requests_since_renewal_ = 0;
        channel_.renew_domains();
    }
}

}  // namespace rx42
