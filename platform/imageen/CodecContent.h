// Stands in for the image library's access to the bytes of a picture file.
// SPDX-License-Identifier: MIT
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>

class QFile;
class QIODevice;

namespace Platform {

// The message for a file larger than a picture may take (MaxPictureFileSize).
QString FileTooLargeText();

// The device's bytes from start on, without copying where the device allows: a buffer's own
// data, or a file mapped into memory (unmapped when this goes). A pipe or socket is read in
// pieces up to the size limit; a writer that pauses for a second is taken as done.
class TPictureContent
{
public:
    TPictureContent(QIODevice* device, qint64 start);
    ~TPictureContent();
    TPictureContent(const TPictureContent&) = delete;
    TPictureContent& operator=(const TPictureContent&) = delete;

    const QByteArray& bytes() const { return m_bytes; }
    // Why there are no bytes; empty when there are.
    const QString& error() const { return m_error; }
    // The bytes are a file's mapping: pages may be given back once read (TPageReleaser).
    bool isFileMapping() const { return m_map != nullptr; }

private:
    QByteArray m_bytes;
    QString m_error;
    QFile* m_file = nullptr;
    uchar* m_map = nullptr;
};

// Gives the pages of a file's mapped bytes back to the kernel as they are read, so that a
// picture decoded from the mapping holds the bitmap and not the whole file besides. A page
// read again comes back from the file. Only for bytes of a file's mapping.
class TPageReleaser
{
public:
    explicit TPageReleaser(const QByteArray& mapped);
    // The bytes before `at` have been read.
    void passed(qint64 at);

private:
    quintptr m_base;
    qint64 m_released = 0;
};

// A buffer over a file's mapped bytes (set with setData, as for any buffer) that gives back
// the pages it has read.
class TReleasingBuffer : public QBuffer
{
public:
    explicit TReleasingBuffer(const QByteArray& mapped);

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    TPageReleaser m_releaser;
};

} // namespace Platform
