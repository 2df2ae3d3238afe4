// Stands in for the image library's access to the bytes of a picture file.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace Platform {

// The message for a file larger than a picture may take (MaxPictureFileSize).
QString FileTooLargeText();
// The message for a file whose size or contents changed while its bytes were read.
QString FileChangedText();

// The device's bytes from start on, in memory of their own: a buffer's own data, a file read
// through its descriptor into one buffer, a pipe or socket read in pieces. The decoders work
// on this copy alone, so a file that another program shortens or rewrites meanwhile can never
// take bytes away from under them; a file whose size or time stamps moved while it was read is
// refused (FileChangedText). Every source is read up to the size limit only; a pipe's writer
// that pauses for a second is taken as done.
class TPictureContent
{
public:
    TPictureContent(QIODevice* device, qint64 start);

    const QByteArray& bytes() const { return m_bytes; }
    // Why there are no bytes; empty when there are.
    const QString& error() const { return m_error; }

private:
    QByteArray m_bytes;
    QString m_error;
};

} // namespace Platform
