#pragma once

#include <QString>

namespace rx42 {

// Identifier of one browser of a component (the component's own browser or a pop-up window the
// page opened); 0 is no browser. Identifiers are never reused within a process.
using BrowserId = int;

// A frame as an event reports it.
struct FrameInfo {
    bool valid = false;
    bool is_main = false;
    QString name;     // the frame's name; the main frame's is usually empty
    QString url;
    BrowserId browser = 0;
    // Position in the frame tree: "" the main frame, "0.2" the third child of the first child.
    QString path;
    // The runtime's id of the frame (from the inspection channel) and the frame's number, stable
    // for the frame's lifetime and never given to another frame; empty and 0 when not known.
    QString id;
    qint64 identifier = 0;

    bool IsValid() const { return valid; }
    bool IsMain() const { return is_main; }
};

// JavaScript dialogs a page opens, numbered as the runtime numbers them.
enum TCefJsDialogType { JSDIALOGTYPE_ALERT = 0, JSDIALOGTYPE_CONFIRM = 1, JSDIALOGTYPE_PROMPT = 2 };

}  // namespace rx42
