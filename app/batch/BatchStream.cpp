// SPDX-License-Identifier: MIT
#include "BatchStream.h"

#include "BandRowsInput.h"
#include "BandStretch.h"
#include "BatchNames.h"
#include "CodecFit.h"
#include "CodecFormats.h"
#include "CodecJpegRead.h"
#include "CodecJpegWrite.h"
#include "CodecLimits.h"
#include "CodecMetadata.h"
#include "CodecPngRead.h"
#include "CodecPngWrite.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "IEBitmap.h"
#include "JpegQuality.h"
#include "PictureLayout.h"
#include "PictureStore.h"
#include "PngWriteLayout.h"
#include "ResampleRows.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <memory>
#include <optional>

namespace Quorrel {

namespace {

// The JPEG's marker segments up to and with its first start of scan, which is all that its
// metadata, quality and subsampling are read from.
QByteArray jpegHeader(QIODevice* file)
{
    QByteArray kept = file->read(2);
    if (kept != "\xFF\xD8")
        return {};
    while (true) {
        const QByteArray marker = file->read(2);
        if (marker.size() < 2 || quint8(marker[0]) != 0xFF)
            return kept;
        kept += marker;
        if (quint8(marker[1]) == 0xFF) { // a fill byte
            kept.chop(1);
            file->seek(file->pos() - 1);
            continue;
        }
        if (quint8(marker[1]) == 0xD9)
            return kept;
        const QByteArray length = file->read(2);
        if (length.size() < 2)
            return kept;
        const int bytes = qFromBigEndian<quint16>(length.constData());
        kept += length + file->read(std::max(0, bytes - 2));
        if (quint8(marker[1]) == 0xDA)
            return kept;
    }
}

// What the whole-picture read learns of the file beside its pixels, from the same bytes.
Platform::TPictureInfo pictureInfo(QFile& file, int fileType)
{
    Platform::TPictureInfo info;
    if (fileType == Platform::ioPNG) {
        Platform::ReadMetadata(Platform::PngWithoutPictureData(&file), fileType, info);
    } else {
        const QByteArray header = jpegHeader(&file);
        Platform::ReadMetadata(header, fileType, info);
        info.jpegQuality = Platform::EstimateJpegQuality(header);
        info.jpegSubsampling = Platform::JpegSubsamplingOf(header);
    }
    return info;
}

// Whether the band engine stretches a picture of rows in this format, as the window's bitmap
// holds it, in the same format: then the rows the stream resamples are the ones it decodes.
bool stretchedAsItComes(QImage::Format format)
{
    const Platform::TIEBitmap bitmap(QImage(1, 1, format));
    return bitmap.Image().format() == format && Platform::OwnLayout(bitmap.Image()) == format
        && Platform::ResamplesRowsOf(format);
}

// A picture of one pixel of this format, transparent where the format holds alpha: what the
// saver makes of a picture of the format, and says of it, found from one pixel.
Platform::TFittedPicture fittedPixel(QImage::Format format, bool transparent, const Platform::TCodecFormat& codec)
{
    QImage pixel(1, 1, format);
    pixel.fill(transparent ? Qt::transparent : Qt::white);
    return Platform::FitToFormat(pixel, codec);
}

bool hasMetadata(const Platform::TPictureInfo& info)
{
    return !info.exif.isEmpty() || !info.xmp.isEmpty() || !info.icc.isEmpty();
}

// One picture on its way from the decoder through the band to the encoder and the file.
PictureOutcome failed(QString reason)
{
    return { QString(), std::move(reason), QString() };
}

class Pipeline
{
public:
    Pipeline(const BatchOptions& options, const QString& picture, int fileType, Platform::TPictureInfo info,
        OutputClaims& claims, const std::function<void(int)>& progress)
        : m_options(options)
        , m_picture(picture)
        , m_fileType(fileType)
        , m_info(std::move(info))
        , m_claims(claims)
        , m_progress(progress)
    {
    }

    // grey: whether every pixel's colour channels are equal, as the reader knows from the file.
    bool begin(QSize size, QImage::Format format, bool grey, const QColorSpace& declared, QString& error);
    bool row(const uchar* row, QString& error);
    PictureOutcome finish(Platform::TReadOutcome read, const QString& readError);
    // Whether the picture was taken on; until then nothing is written and it can go whole.
    bool begun() const { return m_begun; }
    QString encoderError() const
    {
        return m_png ? m_png->error() : m_jpeg ? m_jpeg->error() : QString();
    }

private:
    bool stop(QString reason, QString& error)
    {
        m_failure = std::move(reason);
        error = m_failure;
        return false;
    }
    bool encode(const uchar* row);

    const BatchOptions& m_options;
    QString m_picture;
    int m_fileType;
    Platform::TPictureInfo m_info;
    OutputClaims& m_claims;
    const std::function<void(int)>& m_progress;

    bool m_begun = false;
    QString m_failure; // why the picture was stopped, as the whole-picture path tells it
    QSize m_size;
    QImage::Format m_format = QImage::Format_Invalid; // of the decoded and the stretched rows
    size_t m_rowBytes = 0;
    const Platform::TCodecFormat* m_codec = nullptr; // of the result
    bool m_fitted = false; // whether the saver fits the rows to the result's format
    bool m_dropsAlpha = false; // ... composing them over white
    bool m_transparent = false; // whether a stretched row showed a pixel not fully opaque
    BandRows m_band;
    QSize m_resultSize;
    int m_y = 0;
    int m_percent = -1;
    Platform::TPictureInfo m_saving;
    QString m_target;
    std::unique_ptr<Platform::TPictureStream> m_file;
    // With metadata to embed, the encoded file is kept for the metadata step, else it goes
    // straight into the file.
    std::unique_ptr<QBuffer> m_encoded;
    std::unique_ptr<Platform::TRowResampler> m_resampler;
    std::unique_ptr<Platform::TPngRowWriter> m_png;
    std::unique_ptr<Platform::TJpegRowWriter> m_jpeg;
};

bool Pipeline::begin(QSize size, QImage::Format format, bool grey, const QColorSpace& declared, QString& error)
{
    if (!stretchedAsItComes(format)) {
        error = QStringLiteral("Its layout is converted before it is stretched");
        return false;
    }
    const OutputTarget target = OutputFor(m_options, m_picture, m_fileType);
    m_codec = Platform::CodecOfFileType(target.fileType);
    // The rows the encoder takes: those the saver makes of the band engine's result.
    const Platform::TFittedPicture fit = fittedPixel(format, false, *m_codec);
    const QImage::Format encoded = fit.image.format();
    const bool alpha = fit.image.hasAlphaChannel();
    // Grey with alpha is written so only when every pixel of the result is grey, which only the
    // file's own layout tells before the last row.
    if (target.fileType == Platform::ioPNG && alpha && !grey) {
        error = QStringLiteral("Whether its colour is all grey is known only from the whole picture");
        return false;
    }
    if (target.fileType == Platform::ioPNG && !Platform::PngWriteLayout::formatHeldAsIs(encoded)) {
        error = QStringLiteral("Its layout is converted before it is written");
        return false;
    }
    if (target.fileType == Platform::ioJPEG && encoded != QImage::Format_RGB888) {
        error = QStringLiteral("Only JPEG files of RGB are written row by row");
        return false;
    }
    m_begun = true;
    m_size = size;
    m_format = format;
    m_rowBytes = size_t(size.width()) * size_t(QImage::toPixelFormat(format).bitsPerPixel() / 8);
    m_fitted = encoded != format;
    m_dropsAlpha = QImage(1, 1, format).hasAlphaChannel() && !alpha;
    if (m_info.icc.isEmpty() && declared.isValid())
        m_info.icc = declared.iccProfile();
    QString misfit;
    const std::optional<BandOperation> operation = BandOperationFor(m_options, size.height(), misfit);
    if (!operation)
        return stop(misfit, error);
    m_resultSize = operation->resultSize(size);
    if (m_resultSize.isEmpty())
        return stop(NoRowLeft(operation->scale()), error);
    m_band = operation->rowsIn(size.height());

    if (!m_claims.claim(target.path))
        return stop(QStringLiteral("another picture of this run is written to %1").arg(target.path), error);
    m_target = target.path;
    Platform::TWriteOptions writing;
    writing.fileType = target.fileType;
    writing.overwrite = m_options.overwrite;
    m_file = std::make_unique<Platform::TPictureStream>(target.path, writing);
    const Platform::TStoreOutcome& opened = m_file->opened();
    if (opened.kind == Platform::TStoreOutcome::Exists)
        return stop(opened.message() + QStringLiteral("; --overwrite replaces it"), error);
    if (!opened.succeeded())
        return stop(opened.message(), error);

    // The pixels are upright: the metadata is the one the saver writes.
    m_saving = Platform::MetadataForWriting(m_info, encoded);
    QIODevice* device = m_file->device();
    if (hasMetadata(m_saving)) {
        m_encoded = std::make_unique<QBuffer>();
        m_encoded->open(QIODevice::WriteOnly);
        device = m_encoded.get();
    }
    if (target.fileType == Platform::ioPNG) {
        // The resolution of the band engine's result, a bitmap of its own.
        const QImage result(1, 1, format);
        m_png = std::make_unique<Platform::TPngRowWriter>(
            device, m_resultSize, encoded, grey, result.dotsPerMeterX(), result.dotsPerMeterY());
    } else {
        m_jpeg = std::make_unique<Platform::TJpegRowWriter>(device, m_resultSize, m_saving);
    }
    const int newRows = m_resultSize.height() - (size.height() - m_band.rows());
    if (newRows > 0)
        m_resampler = std::make_unique<Platform::TRowResampler>(
            m_band.rows(), newRows, size.width(), format, Platform::rfBicubic);
    return true;
}

bool Pipeline::encode(const uchar* row)
{
    QImage fitted;
    if (m_fitted) {
        // A row of the result, fitted as the saver fits the whole.
        const QImage line(row, m_size.width(), 1, qsizetype(m_rowBytes), m_format);
        if (m_dropsAlpha && !m_transparent)
            m_transparent = Platform::HasTransparency(line);
        fitted = Platform::FitToFormat(line, *m_codec).image;
        if (fitted.isNull()) {
            m_failure = QStringLiteral("Not enough memory to write the picture");
            return false;
        }
        row = fitted.constScanLine(0);
    }
    return m_png ? m_png->addRow(row) : m_jpeg->addRow(row);
}

bool Pipeline::row(const uchar* row, QString& error)
{
    // Rows of the decoded format, which the bitmap and the band engine keep.
    const int y = m_y++;
    bool going = true;
    if (y < m_band.top || y >= m_band.bottom)
        going = encode(row);
    else if (m_resampler)
        going = m_resampler->addRow(row, [this](const uint8_t* out) { return encode(out); });
    if (!going) {
        error = m_failure.isEmpty() ? encoderError() : m_failure;
        return false;
    }
    const int percent = int(qint64(m_y) * 100 / m_size.height());
    if (percent != m_percent && m_progress) {
        m_percent = percent;
        m_progress(percent);
    }
    return true;
}

PictureOutcome Pipeline::finish(Platform::TReadOutcome read, const QString& readError)
{
    if (!m_failure.isEmpty())
        return failed(m_failure);
    // An encoder or the file system stopped the rows: the write says why. Else the read
    // failed, and the file is dropped with the pipeline.
    if (read != Platform::TReadOutcome::Decoded && !encoderError().isEmpty())
        return failed(m_file->close(encoderError()).message());
    if (read != Platform::TReadOutcome::Decoded)
        return failed(QStringLiteral("cannot read it: %1").arg(readError));
    QString error;
    if (m_png ? !m_png->finish() : !m_jpeg->finish())
        error = encoderError();
    if (error.isEmpty() && m_encoded) {
        const QByteArray bytes = Platform::EmbedMetadata(m_encoded->data(), m_saving, m_resultSize);
        m_encoded.reset();
        if (m_file->device()->write(bytes) != bytes.size())
            error = m_file->device()->errorString();
    }
    const Platform::TStoreOutcome written = m_file->close(error);
    if (!written.succeeded())
        return failed(written.message());
    // The note the saver gives the whole result: what fitting it to the format gave up.
    return { m_target, QString(), fittedPixel(m_format, m_transparent, *m_codec).note };
}

// Left to the whole-picture path, unless that path would refuse it for its size: then it is
// refused here, saying why it is not streamed either.
StreamedPicture wholePicture(QFile& file, QString whyNot)
{
    StreamedPicture streamed;
    streamed.whyNot = std::move(whyNot);
    file.seek(0);
    QImageReader header(&file);
    QString overBudget;
    if (!Platform::FitsDecodeBudget(header.size(), overBudget)) {
        streamed.verdict = StreamedPicture::Failed;
        streamed.outcome.error = QStringLiteral("cannot read it: %1. It cannot be streamed instead: %2")
                                     .arg(overBudget, streamed.whyNot);
    }
    return streamed;
}

} // namespace

StreamedPicture StreamPicture(const BatchOptions& options, const QString& picture, OutputClaims& claims,
    const std::function<void(int percent)>& progress)
{
    QString refusal;
    const std::unique_ptr<QFile> file = Platform::OpenPictureFile(picture, refusal);
    if (!file)
        return { StreamedPicture::WholePicture, {}, refusal };
    // Only where the name and the content agree, so that the whole-picture path would read
    // it with the same reader.
    const Platform::TCodecFormat* named = Platform::CodecOfExtension(Platform::ExtensionOf(picture));
    const int fileType = Platform::DetectFileType(file.get());
    if (!named || named->fileType != fileType || (fileType != Platform::ioPNG && fileType != Platform::ioJPEG))
        return wholePicture(*file, QStringLiteral("Only PNG and JPEG files named as such are read row by row"));
    const int targetType = OutputFor(options, picture, fileType).fileType;
    if (targetType != Platform::ioPNG && targetType != Platform::ioJPEG)
        return wholePicture(*file, QStringLiteral("Only PNG and JPEG files are written row by row"));
    file->seek(0);
    Platform::TPictureInfo info = pictureInfo(*file, fileType);
    if (Platform::StoredOrientation(info) != 1)
        return wholePicture(*file, QStringLiteral("Its EXIF orientation turns it"));
    file->seek(0);

    Pipeline pipeline(options, picture, fileType, std::move(info), claims, progress);
    QString error;
    Platform::TReadOutcome read;
    if (fileType == Platform::ioPNG) {
        const Platform::TPngRowSink sink {
            [&](QSize size, QImage::Format format, bool grey, const QColorSpace& declared, QString& e) {
                return pipeline.begin(size, format, grey, declared, e);
            },
            [&](const uchar* row, QString& e) { return pipeline.row(row, e); },
        };
        read = Platform::DecodePngRows(file.get(), sink, error);
    } else {
        const Platform::TJpegRowSink sink {
            [&](QSize size, QImage::Format format, QString& e) {
                return pipeline.begin(size, format, format == QImage::Format_Grayscale8, {}, e);
            },
            [&](const uchar* row, QString& e) { return pipeline.row(row, e); },
        };
        read = Platform::DecodeJpegRows(file.get(), sink, error);
    }
    if (!pipeline.begun())
        return wholePicture(*file, error);
    StreamedPicture streamed;
    streamed.outcome = pipeline.finish(read, error);
    streamed.verdict = streamed.outcome.error.isEmpty() ? StreamedPicture::Written : StreamedPicture::Failed;
    return streamed;
}

} // namespace Quorrel
