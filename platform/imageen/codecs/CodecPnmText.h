// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <climits>

namespace Platform {

// The header of a portable any-map: decimal numbers between blanks and comments.
class TPnmText
{
public:
    // Reads from past the two bytes of the magic number ("P1", "P5" ...).
    explicit TPnmText(const QByteArray& data)
        : m_data(data)
    {
    }
    // Past blanks and comments (from '#' to the end of the line); false at the end.
    bool skipSpace()
    {
        while (m_at < m_data.size()) {
            const char c = m_data[m_at];
            if (c == '#') {
                while (m_at < m_data.size() && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                    ++m_at;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++m_at;
            } else {
                return true;
            }
        }
        return false;
    }
    // A decimal number of the header; -1 when there is none or it is past INT_MAX.
    qint64 number()
    {
        if (!skipSpace() || m_data[m_at] < '0' || m_data[m_at] > '9')
            return -1;
        qint64 value = 0;
        while (m_at < m_data.size() && m_data[m_at] >= '0' && m_data[m_at] <= '9') {
            value = value * 10 + (m_data[m_at++] - '0');
            if (value > INT_MAX)
                return -1;
        }
        return value;
    }
    char next() { return m_data[m_at++]; }
    qsizetype position() const { return m_at; }

private:
    const QByteArray& m_data;
    qsizetype m_at = 2;
};


} // namespace Platform
