// SPDX-License-Identifier: MIT
// Checksums computed the plain way, bit by bit, independent of the program's own code.
#pragma once

#include <QByteArray>

namespace Checksums {

// The standard CRC-32 (reflected polynomial 0xEDB88320, with the final inversion), as PNG
// chunks and ZIP entries carry it.
quint32 crc32(const QByteArray& bytes);

} // namespace Checksums
