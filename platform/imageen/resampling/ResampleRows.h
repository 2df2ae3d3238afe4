// Stands in for the image library's vertical resampling of rows that arrive one by one.
// SPDX-License-Identifier: MIT
#pragma once

#include "ResampleWeights.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Platform {

// A run of `rows` rows of `rowBytes` bytes resampled vertically to `newRows` rows while its
// rows arrive, top to bottom: each output row is made as soon as the last row its taps reach
// has come, so only those rows are held. The bytes are those ResampleRowsInto makes of the
// run as a bitmap of its own (taps past its first and last row dropped) for 8-bit channels
// without alpha (Format_RGB888, Format_RGB32 ...); the same row count copies the rows.
class TRowResampler
{
public:
    // Takes a finished output row; false stops the run.
    using TRowSink = std::function<bool(const uint8_t* row)>;

    // filter is any but rfNone.
    TRowResampler(int rows, int newRows, size_t rowBytes, TResampleFilter filter);

    // The next input row; emits the output rows it completes. False when emit said stop.
    bool addRow(const uint8_t* row, const TRowSink& emit);
    // Whether every output row has been emitted.
    bool finished() const { return m_next == m_newRows; }

private:
    int m_newRows;
    size_t m_rowBytes;
    bool m_copy; // the same row count: rows pass as they are
    AxisWeights m_weights;
    std::vector<int> m_keepFrom; // for output row i, the first input row it or a later one reads
    int m_next = 0; // the next output row
    int m_received = 0; // input rows so far
    int m_firstHeld = 0; // the input row at the start of m_held
    std::vector<uint8_t> m_held;
    std::vector<uint8_t> m_out;
    std::vector<const uint8_t*> m_taps;
};

} // namespace Platform
