#include "platform/network/custom_header.h"

#include "platform/network/connection_settings.h"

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
    // Checked when they were set; checked again here, as the runtime ends the program on a
    // header with a line break and takes only ASCII unchanged.
    if (!valid_header_name(name) || !valid_header_value(value))
        return;
    info.setHttpHeader(name.toLatin1(), value.toLatin1());
}

}  // namespace rx42
