// Tools of the browser component for the tools menu: zoom steps, documents from memory, host
// resolution and key events. Printing is in browser_tools.cpp; the image download and the cookie
// flush have files of their own.

#include "platform/browser/browser_component_p.h"

#include "platform/runtime/browser_runtime.h"
#include "platform/browser/local_documents.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QKeyEvent>

namespace rx42 {

namespace {

// The runtime's network errors reported by resolve_host.
constexpr int kErrNameNotResolved = -105;
constexpr int kErrInvalidUrl = -300;

// The longest address the runtime takes (its url::kMaxURLChars); a longer "data:" address is
// dropped without a word.
constexpr qsizetype kMaxUrlChars = 2 * 1024 * 1024;

}  // namespace

// --- Zoom steps -------------------------------------------------------------------------------

void BrowserComponent::inc_zoom_step()
{
    if (!initialized())
        return;
    if (zoom_step_ < int(kZoomSteps.size()) - 1)
        ++zoom_step_;
    current()->page->setZoomFactor(kZoomSteps[size_t(zoom_step_)] / 100.0);
}

void BrowserComponent::dec_zoom_step()
{
    if (!initialized())
        return;
    if (zoom_step_ > 0)
        --zoom_step_;
    current()->page->setZoomFactor(kZoomSteps[size_t(zoom_step_)] / 100.0);
}

void BrowserComponent::reset_zoom_step()
{
    if (!initialized())
        return;
    zoom_step_ = kDefaultZoomStep;
    current()->page->setZoomFactor(kZoomSteps[size_t(zoom_step_)] / 100.0);
}

// --- Documents from memory ---------------------------------------------------------------------

void BrowserComponent::load_data(const QByteArray& bytes, const QString& mime_type, const QString& charset)
{
    if (!initialized() || bytes.isEmpty())
        return;
    const QString prefix = QStringLiteral("data:%1;charset=%2;base64,").arg(mime_type, charset);
    const qsizetype length = prefix.size() + (bytes.size() + 2) / 3 * 4;
    if (length <= kMaxUrlChars || !runtime_.local_documents()) {
        current()->page->load(QUrl(prefix + QString::fromLatin1(bytes.toBase64())));
        return;
    }
    const QByteArray content_type = QStringLiteral("%1;charset=%2").arg(mime_type, charset).toLatin1();
    current()->page->load(runtime_.local_documents()->add_document(bytes, content_type));
}

// --- Host resolution --------------------------------------------------------------------------

void BrowserComponent::resolve_host(const QString& url)
{
    if (!initialized())
        return;
    const QUrl address = QUrl::fromUserInput(url.trimmed());
    const QString host = address.host();
    if (!address.isValid() || host.isEmpty()) {
        post([this]() {
            if (on_resolved_host_available)
                on_resolved_host_available(kErrInvalidUrl, {});
        });
        return;
    }
    // Qt WebEngine 6.4 does not expose the runtime's host resolver; the system's resolver
    // answers, as it does for the runtime's own resolver here (the proxy never resolves for it).
    QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
        QStringList ips;
        for (const QHostAddress& address : info.addresses()) {
            const QString ip = address.toString();
            if (!ips.contains(ip))
                ips << ip;
        }
        // Every failure of a lookup is "name not resolved" to the runtime.
        const int result = info.error() == QHostInfo::NoError && !ips.isEmpty() ? 0 : kErrNameNotResolved;
        if (result != 0)
            ips.clear();
        post([this, result, ips]() {
            if (on_resolved_host_available)
                on_resolved_host_available(result, ips);
        });
    });
}

// --- Key events -------------------------------------------------------------------------------

namespace {

Qt::Key qt_key(int windows_key_code)
{
    // Letters and digits have the same codes in both.
    if ((windows_key_code >= 0x30 && windows_key_code <= 0x39) || (windows_key_code >= 0x41 && windows_key_code <= 0x5A))
        return Qt::Key(windows_key_code);
    switch (windows_key_code) {
    case 0x08: return Qt::Key_Backspace;
    case 0x09: return Qt::Key_Tab;
    case 0x0D: return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x20: return Qt::Key_Space;
    case 0x25: return Qt::Key_Left;
    case 0x26: return Qt::Key_Up;
    case 0x27: return Qt::Key_Right;
    case 0x28: return Qt::Key_Down;
    case 0x2E: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

Qt::KeyboardModifiers qt_modifiers(quint32 modifiers)
{
    Qt::KeyboardModifiers result;
    if (modifiers & KeyEvent::SHIFT_DOWN)
        result |= Qt::ShiftModifier;
    if (modifiers & KeyEvent::CONTROL_DOWN)
        result |= Qt::ControlModifier;
    if (modifiers & KeyEvent::ALT_DOWN)
        result |= Qt::AltModifier;
    return result;
}

// The text of a character event: its character, or (as the runtime on Windows reads a character
// event) its Windows key code.
QString event_text(const KeyEvent& event)
{
    const char16_t character = event.character ? event.character : char16_t(event.windows_key_code);
    return character ? QString(QChar(character)) : QString();
}

}  // namespace

void BrowserComponent::send_key_events(const QVector<KeyEvent>& events)
{
    Browser* b = current();
    if (!initialized() || !b->view)
        return;
    // Key events reach the page through the view's focus proxy, the widget the runtime renders
    // into; the page takes them whether or not the view has the keyboard focus, which stays where
    // it is.
    QPointer<QWidget> target = b->view->focusProxy() ? b->view->focusProxy() : b->view.data();
    const auto send = [&target](QEvent::Type type, const KeyEvent& event, const QString& text) {
        if (!target)
            return;
        // The native key code is the platform's scan code; the key itself is told by its Qt code.
        QKeyEvent key(type, qt_key(event.windows_key_code), qt_modifiers(event.modifiers), quint32(event.native_key_code), 0, 0,
                      text);
        QCoreApplication::sendEvent(target, &key);
    };
    for (qsizetype i = 0; i < events.size(); ++i) {
        const KeyEvent& event = events.at(i);
        switch (event.kind) {
        case KeyEvent::RAWKEYDOWN:
            if (i + 1 < events.size() && events.at(i + 1).kind == KeyEvent::CHAR
                && events.at(i + 1).windows_key_code == event.windows_key_code) {
                send(QEvent::KeyPress, event, event_text(events.at(i + 1)));
                ++i;
            } else {
                send(QEvent::KeyPress, event, QString());
            }
            break;
        case KeyEvent::KEYDOWN:
        case KeyEvent::CHAR:
            send(QEvent::KeyPress, event, event_text(event));
            break;
        case KeyEvent::KEYUP:
            send(QEvent::KeyRelease, event, QString());
            break;
        }
    }
}

}  // namespace rx42
