#pragma once

#include <QMutex>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

#include <utility>

namespace rx42 {

// The custom request header of a browser component: written on the window thread, read for
// every request. Name and value are written and read together under one lock, so that a request
// never carries the name of one setting with the value of another.
class CustomHeader {
public:
    void set(const QString& name, const QString& value);
    std::pair<QString, QString> get() const;

private:
    mutable QMutex lock_;
    QString name_;
    QString value_;
};

// Adds the custom header to every request of the pages it is set on, while both name and value
// are filled.
class CustomHeaderInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit CustomHeaderInterceptor(const CustomHeader& header, QObject* parent = nullptr)
        : QWebEngineUrlRequestInterceptor(parent)
        , header_(header)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    const CustomHeader& header_;
};

}  // namespace rx42
