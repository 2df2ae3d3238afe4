// Stands in for the image library's JPEG writer with its quality and subsampling parameters.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QIODevice;

namespace Platform {

// The quality a JPEG is written at when neither the user nor the source chose one.
constexpr int kDefaultJpegQuality = 92;

// The quality a lossy writer of another format uses: the user's choice, else fallback (the
// writer's own default; a JPEG's quality says nothing about another codec's scale).
int WriteQuality(const TPictureInfo& info, int fallback);
// The quality the JPEG writer uses: the user's choice, else the JPEG source's, else 92.
int JpegWriteQuality(const TPictureInfo& info);

// The picture as a baseline JPEG through TurboJPEG, at JpegWriteQuality(info) and the source's
// chroma subsampling (4:2:0 when unknown); a Grayscale8 picture as a grey JPEG. Alpha is
// dropped: the store composes a transparent picture over white first. Empty with error on failure.
QByteArray JpegEncode(const QImage& image, const TPictureInfo& info, QString& error);

// JpegEncode of a picture whose 24-bit RGB rows arrive one after the other, through libjpeg
// with the settings TurboJPEG derives from the same quality and subsampling, so the same rows
// give the same bytes; the file goes to device as it is made, memory holds a few MCU rows.
class TJpegRowWriter
{
public:
    TJpegRowWriter(QIODevice* device, QSize size, const TPictureInfo& info);
    ~TJpegRowWriter();
    TJpegRowWriter(const TJpegRowWriter&) = delete;
    TJpegRowWriter& operator=(const TJpegRowWriter&) = delete;

    // The next row, width * 3 bytes. False once encoding or writing failed.
    bool addRow(const uchar* row);
    // After the last row, the end of the file. False when it failed or rows are missing.
    bool finish();
    // Why it failed; empty while it has not.
    const QString& error() const { return m_error; }

    struct Session; // libjpeg's state, reached from its callbacks

private:
    std::unique_ptr<Session> m_session;
    QString m_error;
};

} // namespace Platform
