// SPDX-License-Identifier: MIT
#pragma once

#include <QSpinBox>

#include <vector>

namespace Quorrel {

// The Scale box: it always shows the value in use (a number typed above the maximum becomes
// the maximum, 500 gives 300, not a silent 50; one below the minimum becomes the minimum, 0
// gives 1); Ctrl+Z and Ctrl+Shift+Z take back and do again the values typed into it while it
// has the focus; and the window's short-cuts that a line edit would take for itself (Ctrl+A is
// "Save as") reach the window.
class TScaleBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit TScaleBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;

    bool canUndoTyping() const { return !m_undo.empty(); }
    bool canRedoTyping() const { return !m_redo.empty(); }
    void undoTyping();
    void redoTyping();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void valueTyped(int value);
    void applyValue(int value);
    // Shows the last value of `from`, keeping the one shown in `to`.
    void takeBack(std::vector<int>& from, std::vector<int>& to);

    // The values before each change made in the box, and those taken back.
    std::vector<int> m_undo;
    std::vector<int> m_redo;
    int m_last = 0;
    bool m_applying = false;
};

} // namespace Quorrel
