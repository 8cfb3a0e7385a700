#include "platform/network/proxy_configuration.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace rx42 {

namespace {

constexpr int kProbeTimeoutMs = 3000;

}  // namespace

void ProxyConfiguration::select(const ProxyPlan& plan)
{
    if (plan.route == ProxyPlan::application_proxy) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        if (plan.scheme == ConnectionSettings::scheme_socks5)
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, plan.host, quint16(plan.port)));
        else if (plan.scheme == ConnectionSettings::scheme_http)
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, plan.host, quint16(plan.port)));
        else
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    // The runtime's start-up configuration: the proxy of its switches, or without them the
    // system's. Qt WebEngine uses it while Qt uses the system's configuration.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

ProxyConfiguration::ProxyConfiguration(QWebEngineProfile* profile, const QStringList& start_up_switches, QObject* parent)
    : QObject(parent)
    , profile_(profile)
    , start_up_switches_(start_up_switches)
{
    // Bound, never listening: a connection to it is refused at once, and no other program can
    // take the port while it is held. The socket itself never goes through a proxy (binding
    // would fail with one).
    closed_port_.setProxy(QNetworkProxy::NoProxy);
    closed_port_.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
    if (profile_) {
        connect(profile_, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* request) {
            if (probe_page_ && request->page() == probe_page_)
                ++probes_answered_;  // not accepted: dropped
        });
    }
}

ProxyConfiguration::~ProxyConfiguration()
{
    // The page goes before the profile.
    delete probe_page_;
}

bool ProxyConfiguration::can_apply(const ProxyPlan& plan) const
{
    return plan.route == ProxyPlan::application_proxy || plan.switches == start_up_switches_;
}

bool ProxyConfiguration::apply(const ProxyPlan& plan)
{

    if (!can_apply(plan))
        return false;
    select(plan);
    probe();
    return true;
}

void ProxyConfiguration::probe()
{

    if (!profile_ || closed_port_.state() != QAbstractSocket::BoundState)
        return;
    if (!probe_page_)
        probe_page_ = new QWebEnginePage(profile_, this);
    const int before = probes_answered_;
    probe_page_->download(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed_port_.localPort())));
    // The download is reported once its request has looked for its proxy, which made the
    // runtime take the new one.
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    connect(&poll, &QTimer::timeout, &loop, [&]() {
        if (probes_answered_ != before || clock.elapsed() > kProbeTimeoutMs)
            loop.quit();
    });
    poll.start(5);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

}

}  // namespace rx42
