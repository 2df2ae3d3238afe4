// Stands in for the image library's readers.
// SPDX-License-Identifier: MIT
#pragma once

#include "PictureInfo.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <memory>

class QIODevice;

namespace Platform {

struct TDecoded
{
    QImage image; // null on failure
    int fileType = 0; // the format the picture was read as
    QString error; // why it could not be read
    TPictureInfo info; // metadata and encoding facts of the source
};

// Reads a picture from the device's current position. hintType (0: none) is tried first;
// when it is missing or the content is of another format, the format is detected from the
// content and that decoder is tried. A format's own reader decides: ImageMagick reads what Qt
// lacks and the variants Qt's reader does not take at all, never a picture Qt's reader
// failed to decode. A sequential device is read up to MaxPictureFileSize() only.
TDecoded DecodePicture(QIODevice* device, int hintType);

// The largest picture file that is read: the decode budget, since no format holds a picture
// in much more than its decoded size.
qint64 MaxPictureFileSize();

// Opens fileName for reading as a picture: only a regular file (also through links) that is
// neither empty nor larger than MaxPictureFileSize(). The file is opened without blocking and
// checked on the opened descriptor, so a FIFO or device is never read from and a swap between
// the check and the read cannot slip through. Null otherwise, with the reason in error as one
// sentence that does not name the file (every caller names it once, in its own words): what
// the system said ("Permission denied", "Too many levels of symbolic links", "File name too
// long"), MissingFileText(), EmptyFileText(), "It is a folder, not a picture file" ...
std::unique_ptr<QFile> OpenPictureFile(const QString& fileName, QString& error);

// The reasons OpenPictureFile gives, for the readers that find them on their own.
QString MissingFileText();
QString EmptyFileText();
// The reason for a failed open(2) with this errno.
QString OpenFailureText(int errorCode);
// 'Cannot open "<absolute path>": <reason>', for errors that must name the file themselves.
QString CannotOpenText(const QString& fileName, const QString& reason);

} // namespace Platform
