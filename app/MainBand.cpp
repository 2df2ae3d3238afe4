// SPDX-License-Identifier: MIT
// The band: how the Master selection becomes a full-width band, how the four buttons and their
// keys move it, and Scale. The band lives in the document alone: every command reads it from
// there and hands the changed band back; the views and the row boxes follow its signals.
#include "Main.h"

#include "Common.h"
#include "Guarded.h"
#include "Korvex.VCL.Helpers.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

using Korvex::TImageEnViewHelper::GetSel;
using Korvex::TImageEnViewHelper::SetSel;
using Platform::TRect;

namespace {

constexpr int kShiftStep = 5;

} // namespace

int TMainForm::Step()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) ? kShiftStep : 1;
}

void TMainForm::MasterSelectionChange()
{
    const TRect selection = GetSel(*Master);
    if (selection.IsEmpty())
        return;
    // The document widens the band to the full width; the view follows its bandChanged.
    if (Document->setBand(selection).kind == Quorrel::TOutcome::Busy)
        return;
    const TRect band = Document->band();
    if (band.IsEmpty())
        return;
    showBand(band);
    Settings::SetSelection(Korvex::TRectHelper::ToString(band));
}

template<class Change>
void TMainForm::adjustBand(Change change, int step)
{
    TRect band = Document->band();
    change(band, step);
    // An edge moved past the other one: the view selects the rows between them, in order, as
    // it does for any such rectangle, and the band stays as it was.
    if (band.Top > band.Bottom && !Document->band().IsEmpty()) {
        SetSel(*Master, band);
        return;
    }
    // Unchanged (an edge taken onto the other, or past the picture's edge): the view shows the
    // band as it is.
    if (Document->setBand(band).kind == Quorrel::TOutcome::Unchanged)
        showBand(Document->band());
}

void TMainForm::TallerClick()
{
    tallerBy(Step());
}

void TMainForm::ShorterClick()
{
    shorterBy(Step());
}

void TMainForm::UpClick()
{
    upBy(Step());
}

void TMainForm::DownClick()
{
    downBy(Step());
}

void TMainForm::tallerBy(int step)
{
    adjustBand([](TRect& band, int rows) { Korvex::TRectHelper::Inflate(band, 0, rows, 0, 0); }, step);
}

void TMainForm::shorterBy(int step)
{
    adjustBand([](TRect& band, int rows) { Korvex::TRectHelper::Deflate(band, 0, rows, 0, 0); }, step);
}

void TMainForm::upBy(int step)
{
    adjustBand([](TRect& band, int rows) { band.Offset(0, -rows); }, step);
}

void TMainForm::downBy(int step)
{
    adjustBand([](TRect& band, int rows) { band.Offset(0, rows); }, step);
}

void TMainForm::ScaleChange()
{
    UpdatePreview();
}

void TMainForm::UpdatePreview()
{
    // The document recomputes the result of its band at the new scale.
    Document->setScale(Scale->value());
}

void TMainForm::MakePreview(const TRect& r)
{
    // A band that holds no row after limiting to the picture changes nothing.
    Document->setBand(r);
}

// The buttons' keys work wherever the focus is; with Shift they move five rows. Their tool tips
// name them.
void TMainForm::createBandKeys()
{
    struct Key
    {
        QToolButton* button;
        Qt::Key key;
        const char* keyName;
        void (TMainForm::*by)(int);
        const char* what;
    };
    const Key keys[] = {
        { Taller, Qt::Key_PageUp, "Alt+Page Up", &TMainForm::tallerBy, "Taller: the top edge moves up" },
        { Shorter, Qt::Key_PageDown, "Alt+Page Down", &TMainForm::shorterBy, "Shorter: the top edge moves down" },
        { Up, Qt::Key_Up, "Alt+Up", &TMainForm::upBy, "Up: the band moves up" },
        { Down, Qt::Key_Down, "Alt+Down", &TMainForm::downBy, "Down: the band moves down" },
    };
    for (const Key& key : keys) {
        for (const int step : { 1, kShiftStep }) {
            const Qt::KeyboardModifiers modifiers
                = step == 1 ? Qt::AltModifier : Qt::AltModifier | Qt::ShiftModifier;
            auto* shortcut = new QShortcut(QKeyCombination(modifiers, key.key), key.button);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this,
                Quorrel::Guarded([this, by = key.by, step] { (this->*by)(step); }));
        }
        key.button->setToolTip(QStringLiteral("%1 (%2; with Shift, five rows)")
                                   .arg(QLatin1String(key.what), QLatin1String(key.keyName)));
    }
}

// With the Master view focused, the arrows move the band and Page Up / Page Down move its top
// edge, one row at a time or five with Shift.
bool TMainForm::masterKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return false;
    const int step = modifiers == Qt::ShiftModifier ? kShiftStep : 1;
    switch (event->key()) {
    case Qt::Key_Up:
        upBy(step);
        return true;
    case Qt::Key_Down:
        downBy(step);
        return true;
    case Qt::Key_PageUp:
        tallerBy(step);
        return true;
    case Qt::Key_PageDown:
        shorterBy(step);
        return true;
    default:
        return false;
    }
}
