// SPDX-License-Identifier: MIT
#include "ScaleBox.h"

#include "BandOperation.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace Quorrel {

TScaleBox::TScaleBox(QWidget* parent)
    : QSpinBox(parent)
{
    setRange(BandOperation::kMinScale, BandOperation::kMaxScale);
    setValue(BandOperation::kDefaultScale);
    lineEdit()->installEventFilter(this);
    installEventFilter(this);
    connect(this, &QSpinBox::valueChanged, this, &TScaleBox::valueTyped);
}

QValidator::State TScaleBox::validate(QString& input, int& pos) const
{
    bool isNumber = false;
    const int typed = input.trimmed().toInt(&isNumber);
    if (isNumber && (typed > maximum() || typed < minimum())) {
        input = QString::number(typed > maximum() ? maximum() : minimum());
        pos = int(input.size());
        return QValidator::Acceptable;
    }
    return QSpinBox::validate(input, pos);
}

void TScaleBox::focusInEvent(QFocusEvent* event)
{
    // Changes made elsewhere (settings, an undone commit) are where the box's own history starts.
    m_last = value();
    QSpinBox::focusInEvent(event);
}

void TScaleBox::valueTyped(int value)
{
    // Only what the user does in the box is its history; the program's own settings are not.
    if (!m_applying && hasFocus() && value != m_last) {
        m_undo.push_back(m_last);
        m_redo.clear();
    }
    m_last = value;
}

void TScaleBox::applyValue(int value)
{
    m_applying = true;
    setValue(value);
    m_applying = false;
    m_last = this->value();
    selectAll();
}

void TScaleBox::takeBack(std::vector<int>& from, std::vector<int>& to)
{
    if (from.empty())
        return;
    to.push_back(value());
    const int value = from.back();
    from.pop_back();
    applyValue(value);
}

void TScaleBox::undoTyping()
{
    takeBack(m_undo, m_redo);
}

void TScaleBox::redoTyping()
{
    takeBack(m_redo, m_undo);
}

bool TScaleBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Left unaccepted, the short-cut override goes to the window's short-cut of that key.
        if (key->matches(QKeySequence::SelectAll)) {
            event->ignore();
            return true;
        }
        // Undo and redo are the box's own while it has the focus, not the commit history's.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo)) {
            undoTyping();
            return true;
        }
        if (key->matches(QKeySequence::Redo)) {
            redoTyping();
            return true;
        }
    }
    return QSpinBox::eventFilter(watched, event);
}

} // namespace Quorrel
