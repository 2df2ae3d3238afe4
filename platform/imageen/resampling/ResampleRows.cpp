// Stands in for the image library's vertical resampling of rows that arrive one by one.
// SPDX-License-Identifier: MIT
#include "ResampleRows.h"

#include "ResamplePasses.h"
#include "ResampleStraightRows.h"

#include <algorithm>
#include <cstring>

namespace Platform {

TRowResampler::TRowResampler(int rows, int newRows, int width, QImage::Format format, TResampleFilter filter)
    : m_newRows(newRows)
    , m_width(width)
    , m_format(format)
    , m_rowBytes(size_t(width) * size_t(BytesPerPixel(format)))
    , m_heldBytes(m_rowBytes)
{
    if (rows == newRows)
        return;
    // The weights of the whole run, so that every output row sums what ResampleRowsInto sums;
    // the kernel picked in the order it picks them.
    int taps = 0;
    if (StraightAlphaRowsOf(format) && StraightAlphaWeightsFit(m_weights = ComputeWeights(rows, newRows, filter))) {
        m_kernel = Kernel::Straight;
        m_heldBytes = size_t(width) * 4 * sizeof(int16_t);
        m_first = m_weights.first;
        m_count = m_weights.count;
        taps = m_weights.stride;
    } else if (FloatRowLayoutOf(format, m_layout)) {
        m_kernel = Kernel::Float;
        m_weights = {};
        m_realWeights = ComputeRealWeights(rows, newRows, filter);
        m_heldBytes = size_t(width) * size_t(m_layout.channels) * sizeof(float);
        m_sums.resize(size_t(width) * size_t(m_layout.channels));
        m_first = m_realWeights.first;
        m_count = m_realWeights.count;
        taps = m_realWeights.stride;
    } else {
        m_kernel = Kernel::Fixed;
        if (m_weights.first.empty())
            m_weights = ComputeWeights(rows, newRows, filter);
        m_first = m_weights.first;
        m_count = m_weights.count;
        taps = m_weights.stride;
    }
    m_keepFrom.resize(size_t(newRows));
    int lowest = rows;
    for (int i = newRows - 1; i >= 0; --i) {
        lowest = std::min(lowest, m_first[size_t(i)]);
        m_keepFrom[size_t(i)] = lowest;
    }
    m_out.resize(m_rowBytes);
    const size_t slots = size_t(std::max(1, taps));
    m_taps.resize(slots);
    m_premultipliedTaps.resize(slots);
    m_floatTaps.resize(slots);
}

void TRowResampler::prepare(const uint8_t* row, uint8_t* held) const
{
    switch (m_kernel) {
    case Kernel::Straight:
        PremultiplyStraightRow(row, reinterpret_cast<int16_t*>(held), m_width);
        break;
    case Kernel::Float:
        FloatRowToFloats(row, reinterpret_cast<float*>(held), m_width * m_layout.channels, m_layout);
        break;
    case Kernel::Copy:
    case Kernel::Fixed:
        std::memcpy(held, row, m_rowBytes);
        break;
    }
}

void TRowResampler::makeRow(int i, const uint8_t* held)
{
    const int taps = m_count[size_t(i)];
    switch (m_kernel) {
    case Kernel::Straight:
        for (int k = 0; k < taps; ++k)
            m_premultipliedTaps[size_t(k)] = reinterpret_cast<const int16_t*>(held + size_t(k) * m_heldBytes);
        StraightAlphaRow(m_premultipliedTaps.data(), m_weights.of(i), taps, m_width, m_out.data());
        break;
    case Kernel::Float:
        for (int k = 0; k < taps; ++k)
            m_floatTaps[size_t(k)] = reinterpret_cast<const float*>(held + size_t(k) * m_heldBytes);
        FloatVerticalRow(m_floatTaps.data(), m_realWeights.of(i), taps, m_sums.data(), m_sums.size());
        FloatRowFromFloats(m_sums.data(), m_out.data(), int(m_sums.size()), m_layout);
        break;
    case Kernel::Copy:
    case Kernel::Fixed:
        for (int k = 0; k < taps; ++k)
            m_taps[size_t(k)] = held + size_t(k) * m_heldBytes;
        VerticalRow(m_taps.data(), m_weights.of(i), taps, m_out.data(), m_rowBytes);
        ClampToAlpha(m_out.data(), m_rowBytes, m_width, 1, m_format);
        break;
    }
}

bool TRowResampler::addRow(const uint8_t* row, const TRowSink& emit)
{
    ++m_received;
    if (m_kernel == Kernel::Copy) {
        ++m_next;
        return emit(row);
    }
    m_held.resize(m_held.size() + m_heldBytes);
    prepare(row, m_held.data() + m_held.size() - m_heldBytes);
    while (m_next < m_newRows) {
        const size_t i = size_t(m_next);
        const int first = m_first[i];
        if (first + m_count[i] > m_received)
            break;
        makeRow(m_next, m_held.data() + size_t(first - m_firstHeld) * m_heldBytes);
        ++m_next;
        if (!emit(m_out.data()))
            return false;
    }
    // Rows no later output row reads go, once they are at least as many as the rows kept (so
    // that each row is moved a bounded number of times).
    const int keepFrom = m_next < m_newRows ? std::min(m_keepFrom[size_t(m_next)], m_received) : m_received;
    if (keepFrom > m_firstHeld && (keepFrom - m_firstHeld) * 2 >= m_received - m_firstHeld) {
        const size_t drop = size_t(keepFrom - m_firstHeld);
        m_held.erase(m_held.begin(), m_held.begin() + ptrdiff_t(drop * m_heldBytes));
        m_firstHeld += int(drop);
    }
    return true;
}

} // namespace Platform
