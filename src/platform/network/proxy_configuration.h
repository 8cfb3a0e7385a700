#pragma once

#include "platform/network/connection_settings.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpSocket>
#include <QWebEnginePage>

class QWebEngineProfile;

namespace rx42 {

// The proxy of the browser runtime while it runs (owned by BrowserRuntime). Qt WebEngine reads
// Qt's proxy choice (the application proxy, or the system's / the start-up switches' proxy) only
// when a request looks for its proxy, and the request that notices a change still goes the old
// way. apply() therefore makes the runtime look at once, with a request of its own that leaves
// the machine nowhere: a download from a page of no browser, to a loopback port held bound and
// never listened on (refused at once, and loopback never goes through a proxy).
class ProxyConfiguration final : public QObject {
    Q_OBJECT
public:
    // Sets Qt's proxy choice for `plan`, before the runtime starts or while it runs.
    static void select(const ProxyPlan& plan);

    // `start_up_switches`: the proxy switches the runtime was started with.
    ProxyConfiguration(QWebEngineProfile* profile, const QStringList& start_up_switches, QObject* parent = nullptr);
    ~ProxyConfiguration() override;

    // The plan can take effect while the runtime runs: an application proxy, or the proxy of the
    // runtime's own start-up switches.
    bool can_apply(const ProxyPlan& plan) const;
    // Selects `plan` and has the runtime take it before its next request. False (nothing
    // changed) when it cannot be applied while the runtime runs.
    bool apply(const ProxyPlan& plan);

    // The page of the runtime's own requests: no browser's; its downloads are never carried out.
    QWebEnginePage* probe_page() const { return probe_page_; }

private:
    void probe();

    QWebEngineProfile* profile_;
    QStringList start_up_switches_;
    QTcpSocket closed_port_;
    QPointer<QWebEnginePage> probe_page_;
    int probes_answered_ = 0;
};

}  // namespace rx42
