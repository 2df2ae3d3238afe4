// SPDX-License-Identifier: MIT
// Image-format codes from a picture's content, its file and its extension.
#include "Korvex.ImageEn.Funcs.h"

#include "CodecRead.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QFile>

#include <memory>

namespace Korvex {

namespace {

// Searches the whole stream, a block at a time, for "<svg "; the position is kept.
bool containsSvgTag(Platform::TStream& s)
{
    static const QByteArray tag = "<svg ";
    const qint64 kept = s.Position();
    s.SetPosition(0);
    QByteArray carry;
    bool found = false;
    QByteArray block(1 << 16, '\0');
    for (;;) {
        const qint64 got = s.Read(block.data(), block.size());
        if (got <= 0)
            break;
        const QByteArray window = carry + QByteArray::fromRawData(block.constData(), got);
        if (window.contains(tag)) {
            found = true;
            break;
        }
        carry = window.right(tag.size() - 1);
    }
    s.SetPosition(kept);
    return found;
}

} // namespace

bool CheckRIFF(Platform::TStream* s, qint64 offset, const QString& data)
{
    QByteArray bytes;
    return ReadWebP(s, bytes, data.size(), offset) && bytes == data.toLatin1();
}

bool ReadWebP(Platform::TStream* s, QByteArray& data, qint64 length, qint64 offset)
{
    if (!s || length < 0)
        return false;
    if (s->Seek(offset, Platform::soFromBeginning) != offset)
        return false;
    data.resize(length);
    return s->Read(data.data(), length) == length;
}

bool CheckWebP(Platform::TStream* s)
{
    return CheckRIFF(s, 0, QStringLiteral("RIFF")) && CheckRIFF(s, 8, QStringLiteral("WEBP"));
}

bool IsWebP(Platform::TStream* s)
{
    if (!s)
        return false;
    const qint64 kept = s->Position();
    const bool webP = CheckWebP(s);
    s->SetPosition(kept);
    return webP;
}

int ImageFormat(Platform::TStream* s)
{
    if (!s)
        return ifUnknown;
    if (containsSvgTag(*s))
        return ifSVG;
    if (IsWebP(s))
        return ifWebP;
    const qint64 kept = s->Position();
    const int code = Platform::DetectFileType(s->Device());
    s->SetPosition(kept);
    return code;
}

int ImageFormat(const QString& fileName)
{
    if (fileName.isEmpty())
        return ifUnknown;
    // The same opening as loading: a FIFO or device is never read, a huge file never scanned.
    QString refusal;
    const std::unique_ptr<QFile> file = Platform::OpenPictureFile(fileName, refusal);
    if (!file)
        return ifUnknown;
    try {
        Platform::TDeviceStream stream(*file);
        return ImageFormat(&stream);
    } catch (const Platform::Exception&) {
        return ifUnknown;
    }
}

int ImageFormatOfExtension(const QString& extension)
{
    const QString ext = extension.toUpper();
    if (ext == QLatin1String("BMP"))
        return ifBMP;
    if (ext == QLatin1String("GIF"))
        return ifGIF;
    if (ext == QLatin1String("PNG"))
        return ifPNG;
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        return ifJPEG;
    if (ext == QLatin1String("TIF") || ext == QLatin1String("TIFF"))
        return ifTIFF;
    return ifUnknown;
}

} // namespace Korvex
