// SPDX-License-Identifier: MIT
#include "ScaleBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace Quorrel {

TScaleBox::TScaleBox(QWidget* parent)
    : QSpinBox(parent)
{
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
}

QValidator::State TScaleBox::validate(QString& input, int& pos) const
{
    bool isNumber = false;
    const int typed = input.trimmed().toInt(&isNumber);
    if (isNumber && typed > maximum()) {
        input = QString::number(maximum());
        pos = int(input.size());
        return QValidator::Acceptable;
    }
    return QSpinBox::validate(input, pos);
}

bool TScaleBox::eventFilter(QObject* watched, QEvent* event)
{
    // Left unaccepted, the short-cut override goes to the window's short-cut of that key.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::SelectAll)) {
            event->ignore();
            return true;
        }
    }
    return QSpinBox::eventFilter(watched, event);
}

} // namespace Quorrel
