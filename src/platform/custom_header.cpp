#include "custom_header.h"

#include <QMutexLocker>

namespace rx42 {

void CustomHeader::set(const QString& name, const QString& value)
{
    QMutexLocker guard(&lock_);
    name_ = name;
    value_ = value;
}

std::pair<QString, QString> CustomHeader::get() const
{
    QMutexLocker guard(&lock_);
    return {name_, value_};
}

void CustomHeaderInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const auto [name, value] = header_.get();
    if (name.isEmpty() || value.isEmpty())
        return;
    // Both were checked to be plain ASCII (connection_settings.h) before they were set.
    info.setHttpHeader(name.toLatin1(), value.toLatin1());
}

}  // namespace rx42
