// Stands in for the image library's vertical resampling of rows that arrive one by one.
// SPDX-License-Identifier: MIT
#pragma once

#include "ResampleFloatRows.h"
#include "ResampleWeights.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Platform {

// A run of `rows` rows of `width` pixels of `format` resampled vertically to `newRows` rows
// while its rows arrive, top to bottom: each output row is made as soon as the last row its
// taps reach has come, so only those rows are held (taken once to the form the kernel sums).
// The bytes are those ResampleRowsInto makes of the run as a bitmap of its own (taps past its
// first and last row dropped), through the same kernel and row functions, for every format
// ResamplesRowsOf() takes; the same row count copies the rows.
class TRowResampler
{
public:
    // Takes a finished output row; false stops the run.
    using TRowSink = std::function<bool(const uint8_t* row)>;

    // filter is any but rfNone; format one ResamplesRowsOf() takes.
    TRowResampler(int rows, int newRows, int width, QImage::Format format, TResampleFilter filter);

    // The next input row; emits the output rows it completes. False when emit said stop.
    bool addRow(const uint8_t* row, const TRowSink& emit);
    // Whether every output row has been emitted.
    bool finished() const { return m_next == m_newRows; }

private:
    // The kernels of ResampleRowsInto, chosen as it chooses them.
    enum class Kernel {
        Copy, // the same row count
        Fixed, // 8-bit samples in 14-bit fixed point, premultiplied colour held within alpha
        Straight, // 8-bit straight alpha, premultiplied to 16-bit integers
        Float, // 16-bit samples, and straight alpha whose weights the integers cannot take
    };
    void prepare(const uint8_t* row, uint8_t* held) const;
    void makeRow(int i, const uint8_t* held);

    int m_newRows;
    int m_width;
    QImage::Format m_format;
    size_t m_rowBytes; // of an input and an output row
    size_t m_heldBytes; // of a held row in the kernel's form
    Kernel m_kernel = Kernel::Copy;
    AxisWeights m_weights; // Fixed and Straight
    RealAxisWeights m_realWeights; // Float
    FloatRowLayout m_layout;
    std::vector<int> m_first; // for output row i, its first tap ...
    std::vector<int> m_count; // ... and how many
    std::vector<int> m_keepFrom; // for output row i, the first input row it or a later one reads
    int m_next = 0; // the next output row
    int m_received = 0; // input rows so far
    int m_firstHeld = 0; // the input row at the start of m_held
    std::vector<uint8_t> m_held;
    std::vector<uint8_t> m_out;
    std::vector<float> m_sums;
    std::vector<const uint8_t*> m_taps;
    std::vector<const int16_t*> m_premultipliedTaps;
    std::vector<const float*> m_floatTaps;
};

} // namespace Platform
