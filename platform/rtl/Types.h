// Stands in for the run-time library's rectangle and point types.
// SPDX-License-Identifier: MIT
#pragma once

namespace Platform {

// A rectangle whose right and bottom are one past its last column and row.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    void Offset(int dx, int dy)
    {
        Left += dx;
        Right += dx;
        Top += dy;
        Bottom += dy;
    }
    void SetWidth(int width) { Right = Left + width; }
    void SetHeight(int height) { Bottom = Top + height; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

} // namespace Platform
