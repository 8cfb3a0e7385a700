#pragma once

#include "core/common/dialogs.h"

#include <QObject>
#include <QString>

class QLineEdit;

namespace rx42 {

// The threshold box ("Порог покупки "): a threshold below zero would buy spreads below zero, at a
// loss. One typed there is refused when the typing ends (Enter, or the focus leaves the box): the
// box gets back the threshold it held before, and a message box says why. A text set from code
// (the settings file) is the threshold to go back to. Owned by the box.
class ThresholdBoxGuard final : public QObject {
    Q_OBJECT
public:
    ThresholdBoxGuard(QLineEdit& box, Dialogs& dialogs);

private slots:
    void remember_text_set_from_code(const QString& text);
    void check_typed_threshold();

private:
    QLineEdit& box_;
    Dialogs& dialogs_;
    QString accepted_;
};

}  // namespace rx42
