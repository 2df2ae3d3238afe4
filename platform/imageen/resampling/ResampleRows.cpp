// Stands in for the image library's vertical resampling of rows that arrive one by one.
// SPDX-License-Identifier: MIT
#include "ResampleRows.h"

#include "ResamplePasses.h"

#include <algorithm>

namespace Platform {

TRowResampler::TRowResampler(int rows, int newRows, size_t rowBytes, TResampleFilter filter)
    : m_newRows(newRows)
    , m_rowBytes(rowBytes)
    , m_copy(rows == newRows)
{
    if (m_copy)
        return;
    // The weights of the whole run, so that every output row sums what ResampleRowsInto sums.
    m_weights = ComputeWeights(rows, newRows, filter);
    m_keepFrom.resize(size_t(newRows));
    int lowest = rows;
    for (int i = newRows - 1; i >= 0; --i) {
        lowest = std::min(lowest, m_weights.first[size_t(i)]);
        m_keepFrom[size_t(i)] = lowest;
    }
    m_out.resize(rowBytes);
    m_taps.resize(size_t(std::max(1, m_weights.stride)));
}

bool TRowResampler::addRow(const uint8_t* row, const TRowSink& emit)
{
    ++m_received;
    if (m_copy) {
        ++m_next;
        return emit(row);
    }
    m_held.insert(m_held.end(), row, row + m_rowBytes);
    while (m_next < m_newRows) {
        const size_t i = size_t(m_next);
        const int first = m_weights.first[i];
        const int taps = m_weights.count[i];
        if (first + taps > m_received)
            break;
        for (int k = 0; k < taps; ++k)
            m_taps[size_t(k)] = m_held.data() + size_t(first + k - m_firstHeld) * m_rowBytes;
        VerticalRow(m_taps.data(), m_weights.of(m_next), taps, m_out.data(), m_rowBytes);
        ++m_next;
        if (!emit(m_out.data()))
            return false;
    }
    // Rows no later output row reads go, once they are at least as many as the rows kept (so
    // that each row is moved a bounded number of times).
    const int keepFrom = m_next < m_newRows ? std::min(m_keepFrom[size_t(m_next)], m_received) : m_received;
    if (keepFrom > m_firstHeld && (keepFrom - m_firstHeld) * 2 >= m_received - m_firstHeld) {
        const size_t drop = size_t(keepFrom - m_firstHeld);
        m_held.erase(m_held.begin(), m_held.begin() + ptrdiff_t(drop * m_rowBytes));
        m_firstHeld += int(drop);
    }
    return true;
}

} // namespace Platform
