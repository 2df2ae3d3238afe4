// Stands in for the image library's reader of portable any-maps of 16-bit samples.
// SPDX-License-Identifier: MIT
#include "CodecPnmDeep.h"

#include "CodecLimits.h"
#include "CodecPnmText.h"

#include <algorithm>
#include <cstdint>

namespace Platform {

namespace {

struct THeader
{
    qint64 width = -1, height = -1, largest = -1;
};

THeader headerOf(TPnmText& text)
{
    THeader h;
    h.width = text.number();
    h.height = text.number();
    h.largest = text.number();
    return h;
}

bool isPlain(const QByteArray& data)
{
    return data.startsWith("P2") || data.startsWith("P3");
}

bool isGrey(const QByteArray& data)
{
    return data.startsWith("P2") || data.startsWith("P5");
}

// Binary samples: big-endian words from one blank past the header; one past the stated
// largest value is clamped, as other readers do.
class TBinarySamples
{
public:
    TBinarySamples(const QByteArray& data, const TPnmText& text, uint32_t largest)
        : m_in(reinterpret_cast<const uint8_t*>(data.constData()) + text.position() + 1)
        , m_largest(largest)
    {
    }
    bool next(uint32_t& value, QString&)
    {
        value = std::min<uint32_t>(uint32_t(m_in[0]) << 8 | m_in[1], m_largest);
        m_in += 2;
        return true;
    }

private:
    const uint8_t* m_in;
    uint32_t m_largest;
};

// Plain samples: decimal numbers between blanks; one past the stated largest value, a
// character that is no digit, or an end before the last sample refuse the file.
class TPlainSamples
{
public:
    TPlainSamples(const QByteArray& data, TPnmText& text, uint32_t largest)
        : m_data(data)
        , m_text(text)
        , m_largest(largest)
        , m_kind(isGrey(data) ? QStringLiteral("PGM") : QStringLiteral("PPM"))
    {
    }
    bool next(uint32_t& value, QString& error)
    {
        if (!m_text.skipSpace()) {
            error = QStringLiteral("The %1 data is cut short").arg(m_kind);
            return false;
        }
        const char first = m_data[m_text.position()];
        const qint64 number = m_text.number();
        if (number < 0 && (first < '0' || first > '9')) {
            error = QStringLiteral("The plain %1 data holds \"%2\" where a sample belongs").arg(m_kind).arg(QLatin1Char(first));
            return false;
        }
        if (number < 0 || number > m_largest) {
            error = QStringLiteral("The plain %1 data holds a sample past its largest value %2").arg(m_kind).arg(m_largest);
            return false;
        }
        value = uint32_t(number);
        return true;
    }

private:
    const QByteArray& m_data;
    TPnmText& m_text;
    uint32_t m_largest;
    QString m_kind;
};

// The samples scaled so that the largest value is 65535, into Grayscale16 or RGBX64.
template<typename Samples>
QImage readSamples(QImage image, Samples samples, uint32_t largest, QString& error)
{
    const bool grey = image.format() == QImage::Format_Grayscale16;
    const int channels = grey ? 1 : 3;
    for (int y = 0; y < image.height(); ++y) {
        auto* out = reinterpret_cast<uint16_t*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < channels; ++c) {
                uint32_t v = 0;
                if (!samples.next(v, error))
                    return {};
                out[grey ? x : x * 4 + c] = uint16_t((v * 65535 + largest / 2) / largest);
            }
            if (!grey)
                out[x * 4 + 3] = 0xffff;
        }
    }
    return image;
}

} // namespace

bool IsDeepPnm(const QByteArray& data)
{
    if (!data.startsWith("P5") && !data.startsWith("P6") && !isPlain(data))
        return false;
    TPnmText text(data);
    const qint64 largest = headerOf(text).largest;
    return largest > 255 && largest <= 65535;
}

QImage DeepPnmDecode(const QByteArray& data, QString& error)
{
    TPnmText text(data);
    const THeader h = headerOf(text);
    const bool grey = isGrey(data);
    const bool plain = isPlain(data);
    if (h.width <= 0 || h.height <= 0) {
        error = QStringLiteral("The PNM header gives no valid picture size");
        return {};
    }
    if (!FitsDecodeBudget(QSize(int(h.width), int(h.height)), error, grey ? 2 : 8))
        return {};
    // Each sample takes two bytes, or in plain text one digit at least.
    const int channels = grey ? 1 : 3;
    if ((data.size() - text.position() - 1) / (plain ? 1 : 2) / channels / h.width < h.height) {
        error = QStringLiteral("The %1 data is cut short").arg(grey ? QStringLiteral("PGM") : QStringLiteral("PPM"));
        return {};
    }
    QImage image(int(h.width), int(h.height), grey ? QImage::Format_Grayscale16 : QImage::Format_RGBX64);
    if (image.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(h.width).arg(h.height);
        return {};
    }
    const auto largest = uint32_t(h.largest);
    if (plain)
        return readSamples(std::move(image), TPlainSamples(data, text, largest), largest, error);
    return readSamples(std::move(image), TBinarySamples(data, text, largest), largest, error);
}

} // namespace Platform
