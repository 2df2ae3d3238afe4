// SPDX-License-Identifier: MIT
// Re-codes the numeric keypad's Enter key whenever no prompt is open, so that it does not
// press default buttons; inside a prompt (RemapEnterKey above 0) it acts as Enter.
#pragma once

#include "Korvex.Types.h"

#include <QObject>

namespace Korvex {

// The key code that keypad Enter becomes; no form reacts to it.
inline constexpr int RemappedEnterKey = 0x0F;

// Watches every key event of the application before it reaches its receiver.
class TAppEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Counts an open prompt while it lives (RemapEnterKey), so that keypad Enter acts as Enter
// inside it.
class TEnterKeyInPrompt
{
public:
    TEnterKeyInPrompt() { ++RemapEnterKey; }
    ~TEnterKeyInPrompt() { --RemapEnterKey; }
    TEnterKeyInPrompt(const TEnterKeyInPrompt&) = delete;
    TEnterKeyInPrompt& operator=(const TEnterKeyInPrompt&) = delete;
};

// Installs the filter on the application, at once when it exists, else as soon as it is made.
// Lives until the process ends.
void InitKeyboard();
TAppEvents* KeyboardFilter();

} // namespace Korvex
