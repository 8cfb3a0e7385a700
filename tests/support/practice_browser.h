#pragma once

// One browser in a shown window on the test runtime, for the tests that drive the practice page
// through the browser component: it counts the main frame's loads and reads the page through
// runJavaScript's result callback (never the console, the robot's answer channel).

#include "platform/browser/browser_component.h"
#include "platform/browser/browser_panel.h"
#include "browser_test_main.h"
#include "page_value.h"

#include <QTest>
#include <QWidget>

namespace rx42::testing {

struct PracticeBrowser {
    QWidget window;
    BrowserPanel* panel = nullptr;
    BrowserComponent component{*test_runtime()};
    int main_frame_loads = 0;

    PracticeBrowser()
    {
        window.resize(1280, 800);
        panel = new BrowserPanel(&window);
        panel->setGeometry(0, 0, 1280, 800);
        window.show();
        QObject::connect(&component, &BrowserComponent::load_ended, [this](BrowserId, const FrameInfo& frame, int) {
            if (frame.is_main)
                ++main_frame_loads;
        });
    }

    // Creates the browser, which starts empty.
    bool create()
    {
        return component.create_browser(panel) && QTest::qWaitFor([this] { return main_frame_loads > 0; }, 30000);
    }

    // Waits for the practice page loaded after the empty start to run its own script.
    bool loaded()
    {
        return QTest::qWaitFor([this] { return main_frame_loads > 1; }, 30000)
               && evaluate(QStringLiteral("typeof practiceClicks")).toString() == QLatin1String("function");
    }

    // Runs an expression through the result callback; everything sent to the page before it has
    // run by then.
    QVariant evaluate(const QString& expression)
    {
        return page_value(component.page_of(component.browser_id()), expression);
    }

    QStringList clicks() { return evaluate(QStringLiteral("practiceClicks()")).toStringList(); }
};

}  // namespace rx42::testing
