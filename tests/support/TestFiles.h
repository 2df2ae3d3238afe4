// SPDX-License-Identifier: MIT
// Whole files read and written the plain Qt way, to set up a case or look at its result
// beside the code under test.
#pragma once

#include <QByteArray>
#include <QString>

namespace TestFiles {

// The file's bytes, or an empty array when it cannot be read.
QByteArray readBytes(const QString& path);

// Writes the bytes as the whole file; false when it cannot be opened or not all were written.
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace TestFiles
