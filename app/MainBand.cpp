// SPDX-License-Identifier: MIT
// The band: how the Master selection becomes a full-width band, how the four buttons move it,
// and Scale. The document computes the preview; the views follow it.
#include "Main.h"

#include "Common.h"
#include "Korvex.VCL.Helpers.h"

#include <QGuiApplication>
#include <QSpinBox>

using Korvex::TImageEnViewHelper::GetSel;
using Platform::TRect;

int TMainForm::Step()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) ? 5 : 1;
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
void TMainForm::adjustBand(Change change)
{
    TRect band = GetSel(*Master);
    change(band, Step());
    MakePreview(band);
}

void TMainForm::TallerClick()
{
    adjustBand([](TRect& band, int step) { Korvex::TRectHelper::Inflate(band, 0, step, 0, 0); });
}

void TMainForm::ShorterClick()
{
    adjustBand([](TRect& band, int step) { Korvex::TRectHelper::Deflate(band, 0, step, 0, 0); });
}

void TMainForm::UpClick()
{
    adjustBand([](TRect& band, int step) { band.Offset(0, -step); });
}

void TMainForm::DownClick()
{
    adjustBand([](TRect& band, int step) { band.Offset(0, step); });
}

void TMainForm::ScaleChange()
{
    UpdatePreview();
}

void TMainForm::UpdatePreview()
{
    if (Document->setScale(Scale->value()).kind == Quorrel::TOutcome::Busy)
        return;
    // The band is the one the Master view shows.
    const TRect selection = GetSel(*Master);
    if (!selection.IsEmpty())
        Document->setBand(selection);
}

void TMainForm::MakePreview(const TRect& r)
{
    // A band that holds no row after limiting to the picture changes nothing.
    Document->setBand(r);
}
