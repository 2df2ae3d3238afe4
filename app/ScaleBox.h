// SPDX-License-Identifier: MIT
#pragma once

#include <QSpinBox>

namespace Quorrel {

// The Scale box: a number typed above the maximum becomes the maximum (500 gives 300, not a
// silent 50), and the window's short-cuts that a line edit would take for itself (Ctrl+A is
// "Save as") reach the window.
class TScaleBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit TScaleBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace Quorrel
