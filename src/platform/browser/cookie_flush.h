#pragma once

#include <functional>

class QObject;
class QWebEngineProfile;

namespace rx42 {

// Makes the cookie store of `profile` write its pending changes to disk now. False when that
// cannot be started (no profile, cookies not kept on disk); otherwise `done` follows on
// `context`'s thread, with true only once the store's file has been written. Nothing follows
// once `context` is gone.
bool flush_cookie_store(QWebEngineProfile* profile, QObject* context, std::function<void(bool written)> done);

}  // namespace rx42
