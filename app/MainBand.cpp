// SPDX-License-Identifier: MIT
// The band: how the Master selection becomes a full-width band, how the four buttons move it,
// and the preview of the band stretched to Scale percent.
#include "Main.h"

#include "Common.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.VCL.Helpers.h"

#include <QGuiApplication>
#include <QSpinBox>

using Korvex::TImageEnViewHelper::GetSel;
using Korvex::TImageEnViewHelper::SetSel;
using Platform::TRect;

int TMainForm::Step()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) ? 5 : 1;
}

void TMainForm::MasterSelectionChange()
{
    TRect band = GetSel(*Master);
    if (band.IsEmpty())
        return;
    const int width = Master->IEBitmap().Width();
    if (band.Left != 0 || band.Width() != width) {
        band.Left = 0;
        band.SetWidth(width);
        SetSel(*Master, band);
    }
    INI().WriteString(
        QStringLiteral("CONFIG"), QStringLiteral("Selection"), Korvex::TRectHelper::ToString(band));
    MakePreview(Master->IEBitmap(), band);
}

template<class Change>
void TMainForm::adjustBand(Change change)
{
    TRect band = GetSel(*Master);
    change(band, Step());
    SetSel(*Master, band);
    MakePreview(Master->IEBitmap(), band);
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
    MakePreview(Master->IEBitmap(), GetSel(*Master));
    SetEdited(true);
}

void TMainForm::MakePreview(const Platform::TIEBitmap& bmp, const TRect& r)
{
    Quorrel::BandStretcher::Preview preview;
    if (!m_stretcher.stretch(bmp.Image(), r.Top, r.Bottom, Scale->value(), preview))
        return;
    const Platform::TIEBitmap band(std::move(preview.band));
    Korvex::Load(*Selection, &band, false);
    const Platform::TIEBitmap result(std::move(preview.result));
    Korvex::Load(*Final, &result, false);
}
