#pragma once

// Internals of BrowserComponent shared by its source files.

#include "platform/browser/browser_component.h"

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace rx42 {

struct BrowserComponent::Browser {
    BrowserId id = 0;
    QPointer<QWebEngineView> view;
    QPointer<QWebEnginePage> page;         // child of the view
    QPointer<QWidget> popup_window;        // a pop-up's own top-level window
    bool popup = false;
    bool closing = false;
    // A load of its main frame has ended (succeeded, failed or stopped) since it was made.
    bool first_load_ended = false;
};

template <typename... Params, typename... Args>
void BrowserComponent::raise(void (BrowserComponent::*signal)(Params...), const Args&... args)
{
    post([this, signal, args...]() { emit(this->*signal)(args...); });
}

template <typename... Params>
auto BrowserComponent::raiser(void (BrowserComponent::*signal)(Params...))
{
    return [this, signal](Params... args) { raise(signal, args...); };
}

// The page of every browser: hands console messages and pop-up requests to the component.
class BrowserComponent::WebPage final : public QWebEnginePage {
public:
    WebPage(BrowserComponent& owner, QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent)
        , owner_(owner)
    {
    }
    BrowserId id = 0;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;

private:
    BrowserComponent& owner_;
};

// The view of every browser: its context menu carries the host's items.
class BrowserComponent::WebView final : public QWebEngineView {
public:
    WebView(BrowserComponent& owner, QWidget* parent)
        : QWebEngineView(parent)
        , owner_(owner)
    {
    }
    BrowserId id = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    BrowserComponent& owner_;
};

}  // namespace rx42
