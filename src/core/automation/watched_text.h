#pragma once

#include "core/common/controls.h"

#include <functional>

namespace rx42 {

// A text control that tells whoever watches it about every text put into it; reading and
// writing go to the control it wraps.
class WatchedText final : public TextControl {
public:
    WatchedText(TextControl& inner, std::function<void(const QString& text)> on_set)
        : inner_(inner), on_set_(std::move(on_set)) {}
    QString text() const override { return inner_.text(); }
    void set_text(const QString& text) override
    {
        inner_.set_text(text);
        if (on_set_)
            on_set_(text);
    }

private:
    TextControl& inner_;
    std::function<void(const QString& text)> on_set_;
};

}  // namespace rx42
