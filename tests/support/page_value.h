#pragma once

// The value of an expression run in a page's main world, through runJavaScript's result callback
// (never the console, the robot's answer channel). Everything sent to the page before has run by
// then. An invalid QVariant without a page or when no result comes within ten seconds.

#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
#include <optional>

namespace rx42::testing {

inline QVariant page_value(QWebEnginePage* page, const QString& expression)
{
    if (!page)
        return {};
    // Shared with the callback, which may still come after a time-out.
    const auto result = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(expression, [result](const QVariant& v) { *result = v; });
    if (!QTest::qWaitFor([&] { return result->has_value(); }, 10000))
        qWarning("no result from: %s", qPrintable(expression));
    return result->value_or(QVariant());
}

}  // namespace rx42::testing
