// SPDX-License-Identifier: MIT
// The band engine in every layout a picture comes in: the result keeps the master's format,
// depth and transparency; rows outside the band stay bit for bit; transparent colour never
// shows; 16-bit samples keep their low byte and match a double-precision Catmull-Rom within
// one level; grey with alpha keeps its channels equal.
#include "BandStretch.h"
#include "PictureLayout.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

// The row passes' plain build, without any vector code, in a namespace of its own.
#define Platform ScalarPlatform
#include "ResampleFloatRows.h"
#include "ResampleStraightRows.h"
#undef Platform
namespace Platform {
void FloatVerticalRow(const float* const* rows, const float* weights, int taps, float* out, size_t count);
} // namespace Platform

using Quorrel::BandStretcher;

namespace {

// How a test reads the samples of a format: grey with alpha is RGBA8888 / RGBA64 with equal
// colour channels, as readers hand it over.
struct Layout
{
    QImage::Format format = QImage::Format_RGB888;
    bool greyAlpha = false;

    int sampleBytes() const { return QImage::toPixelFormat(format).bitsPerPixel() >= 64 || format == QImage::Format_Grayscale16 ? 2 : 1; }
    int channels() const { return QImage::toPixelFormat(format).bitsPerPixel() / (8 * sampleBytes()); }
    int maximum() const { return sampleBytes() == 2 ? 65535 : 255; }
    bool premultiplied() const { return QImage::toPixelFormat(format).premultiplied() == QPixelFormat::Premultiplied; }
    // The index of alpha in a pixel, of a padding sample (RGB32, RGBX), of the first colour
    // sample ("red", whatever its place) and of the last ("blue"); -1 where there is none.
    int alpha() const
    {
        if (QImage::toPixelFormat(format).alphaUsage() != QPixelFormat::UsesAlpha)
            return -1;
        return (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied)
                && Q_BYTE_ORDER == Q_BIG_ENDIAN
            ? 0
            : 3;
    }
    int padding() const
    {
        return format == QImage::Format_RGB32 || format == QImage::Format_RGBX8888 || format == QImage::Format_RGBX64 ? 3 : -1;
    }
    bool bgra() const
    {
        return Q_BYTE_ORDER == Q_LITTLE_ENDIAN
            && (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied
                || format == QImage::Format_RGB32);
    }
    int red() const { return channels() == 1 ? 0 : (bgra() ? 2 : 0); }
    int blue() const { return channels() == 1 ? 0 : (bgra() ? 0 : 2); }
    bool isColour(int c) const { return c != alpha() && c != padding(); }
};

int sampleAt(const QImage& image, const Layout& layout, int x, int y, int c)
{
    const uchar* line = image.constScanLine(y);
    const int i = x * layout.channels() + c;
    return layout.sampleBytes() == 2 ? reinterpret_cast<const quint16*>(line)[i] : line[i];
}

void setSample(QImage& image, const Layout& layout, int x, int y, int c, int value)
{
    uchar* line = image.scanLine(y);
    const int i = x * layout.channels() + c;
    if (layout.sampleBytes() == 2)
        reinterpret_cast<quint16*>(line)[i] = quint16(value);
    else
        line[i] = uchar(value);
}

// A picture of the layout whose samples (in 16-bit units, taken to 8 bits for 8-bit layouts)
// `value(x, y, c)` gives, made valid for it: padding full, premultiplied colour within alpha,
// grey with alpha one colour value.
QImage makePicture(const Layout& layout, int w, int h, const std::function<int(int x, int y, int c)>& value)
{
    QImage image(w, h, layout.format);
    const int shift = layout.sampleBytes() == 2 ? 0 : 8;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int a = layout.alpha() >= 0 ? value(x, y, layout.alpha()) >> shift : layout.maximum();
            for (int c = 0; c < layout.channels(); ++c) {
                int v = value(x, y, layout.greyAlpha && layout.isColour(c) ? 0 : c) >> shift;
                if (c == layout.padding())
                    v = layout.maximum();
                else if (c == layout.alpha())
                    v = a;
                else if (layout.premultiplied())
                    v = int(std::lround(double(v) * a / layout.maximum()));
                setSample(image, layout, x, y, c, v);
            }
        }
    }
    return image;
}

// Every sample its own value, the same for the same (x, y, c) and seed.
QImage noise(const Layout& layout, int w, int h, quint32 seed)
{
    return makePicture(layout, w, h, [&](int x, int y, int c) {
        quint32 v = seed ^ quint32(x * 73856093) ^ quint32(y * 19349663) ^ quint32(c * 83492791);
        v = (v ^ (v >> 13)) * 0x5bd1e995u;
        return int((v ^ (v >> 15)) & 0xFFFF);
    });
}

bool sameRows(const QImage& a, int aTop, const QImage& b, int bTop, int rows)
{
    const size_t bytes = size_t(a.width()) * size_t(a.depth() / 8);
    for (int y = 0; y < rows; ++y)
        if (std::memcmp(a.constScanLine(aTop + y), b.constScanLine(bTop + y), bytes) != 0)
            return false;
    return true;
}

// Catmull-Rom (a = -0.5), widened by the shrink factor when reducing, taps outside the band
// dropped and the rest renormalised: the weights of output row i of `in` -> `out` rows.
std::vector<double> catmullRom(int in, int out, int i, int& first)
{
    const double scale = double(in) / out;
    const double widen = std::max(1.0, scale);
    const double centre = (i + 0.5) * scale;
    std::vector<double> weights;
    first = -1;
    double sum = 0;
    for (int j = 0; j < in; ++j) {
        const double t = std::fabs((j + 0.5 - centre) / widen);
        const double w = t < 1 ? (1.5 * t - 2.5) * t * t + 1 : (t < 2 ? ((-0.5 * t + 2.5) * t - 4) * t + 2 : 0);
        if (w == 0 && first < 0)
            continue;
        if (first < 0)
            first = j;
        weights.push_back(w);
        sum += w;
    }
    for (double& w : weights)
        w /= sum;
    return weights;
}

// The band [top, top + rows) of master stretched to newRows in doubles: colour weighted by
// straight alpha, premultiplied colour held within its alpha; rounded half up, clamped.
QImage referenceBand(const QImage& master, const Layout& layout, int top, int rows, int newRows)
{
    QImage out(master.width(), newRows, master.format());
    const int alpha = layout.alpha();
    const bool straight = alpha >= 0 && !layout.premultiplied();
    auto level = [&](double v) { return int(std::floor(std::clamp(v, 0.0, double(layout.maximum())) + 0.5)); };
    for (int i = 0; i < newRows; ++i) {
        int first = 0;
        const std::vector<double> w = catmullRom(rows, newRows, i, first);
        for (int x = 0; x < master.width(); ++x) {
            double a = 0;
            if (alpha >= 0)
                for (size_t k = 0; k < w.size(); ++k)
                    a += w[k] * sampleAt(master, layout, x, top + first + int(k), alpha);
            for (int c = 0; c < layout.channels(); ++c) {
                double v = 0;
                for (size_t k = 0; k < w.size(); ++k) {
                    const int y = top + first + int(k);
                    const double weight = straight && c != alpha ? w[k] * sampleAt(master, layout, x, y, alpha) : w[k];
                    v += weight * sampleAt(master, layout, x, y, c);
                }
                if (straight && c != alpha)
                    v = a > 0 ? v / a : 0;
                int s = level(v);
                if (layout.premultiplied() && c != alpha)
                    s = std::min(s, level(a));
                setSample(out, layout, x, i, c, s);
            }
        }
    }
    return out;
}

void addLayoutRows(bool alphaOnly)
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("greyAlpha");
    const struct
    {
        const char* name;
        QImage::Format format;
        bool greyAlpha;
    } rows[] = {
        { "RGB888", QImage::Format_RGB888, false },
        { "RGB32", QImage::Format_RGB32, false },
        { "ARGB32", QImage::Format_ARGB32, false },
        { "ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied, false },
        { "RGBA8888", QImage::Format_RGBA8888, false },
        { "RGBA8888 premultiplied", QImage::Format_RGBA8888_Premultiplied, false },
        { "RGBX64", QImage::Format_RGBX64, false },
        { "RGBA64", QImage::Format_RGBA64, false },
        { "RGBA64 premultiplied", QImage::Format_RGBA64_Premultiplied, false },
        { "Grayscale8", QImage::Format_Grayscale8, false },
        { "Grayscale16", QImage::Format_Grayscale16, false },
        { "grey with alpha, 8 bits", QImage::Format_RGBA8888, true },
        { "grey with alpha, 16 bits", QImage::Format_RGBA64, true },
    };
    for (const auto& row : rows)
        if (!alphaOnly || Layout { row.format, row.greyAlpha }.alpha() >= 0)
            QTest::newRow(row.name) << int(row.format) << row.greyAlpha;
}

Layout fetchedLayout()
{
    QFETCH(int, format);
    QFETCH(bool, greyAlpha);
    return { QImage::Format(format), greyAlpha };
}

} // namespace

class TestBandLayouts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsTheLayout_data() { addLayoutRows(false); }
    void keepsTheLayout()
    {
        const Layout layout = fetchedLayout();
        const QImage master = noise(layout, 37, 60, 7);
        BandStretcher stretcher;
        BandStretcher::Preview out;
        QVERIFY(stretcher.stretch(master, 12, 44, 90, out));
        const int newRows = Quorrel::NewBandHeight(32, 90);
        QCOMPARE(out.result.format(), master.format());
        QCOMPARE(out.result.size(), QSize(37, 60 - 32 + newRows));
        // The band is the master's own rows; the rows around it are copied bit for bit.
        QCOMPARE(out.band.constBits(), master.constBits() + 12 * master.bytesPerLine());
        QVERIFY(sameRows(out.result, 0, master, 0, 12));
        QVERIFY(sameRows(out.result, 12 + newRows, master, 44, 16));
        for (int y = 12; y < 12 + newRows; ++y) {
            for (int x = 0; x < 37; ++x) {
                const int a = layout.alpha() >= 0 ? sampleAt(out.result, layout, x, y, layout.alpha()) : -1;
                for (int c = 0; c < layout.channels(); ++c) {
                    const int v = sampleAt(out.result, layout, x, y, c);
                    if (c == layout.padding())
                        QCOMPARE(v, layout.maximum());
                    if (layout.premultiplied() && layout.isColour(c))
                        QVERIFY2(v <= a, qPrintable(QStringLiteral("%1 over alpha %2 at %3, %4").arg(v).arg(a).arg(x).arg(y)));
                    if (layout.greyAlpha && layout.isColour(c))
                        QCOMPARE(v, sampleAt(out.result, layout, x, y, 0));
                }
            }
        }
        QVERIFY(stretcher.stretch(master, 12, 44, 100, out));
        QVERIFY(sameRows(out.result, 0, master, 0, 60));
    }

    void constantStaysConstant_data() { addLayoutRows(false); }
    void constantStaysConstant()
    {
        const Layout layout = fetchedLayout();
        const QImage master = makePicture(layout, 29, 40, [](int, int, int c) { return 9000 + 17000 * c + 77; });
        BandStretcher stretcher;
        for (int scale : { 90, 137, 250 }) {
            BandStretcher::Preview out;
            QVERIFY(stretcher.stretch(master, 5, 35, scale, out));
            for (int y = 0; y < out.result.height(); ++y)
                QVERIFY2(sameRows(out.result, y, master, 0, 1), qPrintable(QStringLiteral("row %1 at %2 %").arg(y).arg(scale)));
        }
    }

    // Rows 0-19 transparent (straight alpha: red under it), rows 20-39 opaque blue.
    void transparentColourNeverShows_data() { addLayoutRows(true); }
    void transparentColourNeverShows()
    {
        const Layout layout = fetchedLayout();
        const int red = layout.red();
        const int blue = layout.blue();
        const QImage master = makePicture(layout, 21, 40, [&](int, int y, int c) {
            if (c == layout.alpha())
                return y < 20 ? 0 : 65535;
            if (layout.greyAlpha)
                return y < 20 ? 65535 : 0; // white under the transparent rows, opaque black
            return c == red ? (y < 20 ? 65535 : 0) : (c == blue && y >= 20 ? 65535 : 0);
        });
        BandStretcher stretcher;
        for (int scale : { 90, 137, 33 }) {
            BandStretcher::Preview out;
            QVERIFY(stretcher.stretch(master, 5, 35, scale, out));
            const int newRows = Quorrel::NewBandHeight(30, scale);
            const double step = 30.0 / newRows;
            const double reach = 2 * std::max(1.0, step) + 1; // the kernel's half-width, in band rows
            for (int i = 0; i < newRows; ++i) {
                const double centre = 5 + (i + 0.5) * step;
                for (int x = 0; x < 21; ++x) {
                    QCOMPARE(sampleAt(out.result, layout, x, 5 + i, red), 0);
                    const int a = sampleAt(out.result, layout, x, 5 + i, layout.alpha());
                    if (centre < 20 - reach)
                        QCOMPARE(a, 0);
                    if (centre > 20 + reach) {
                        QCOMPARE(a, layout.maximum());
                        if (!layout.greyAlpha)
                            QCOMPARE(sampleAt(out.result, layout, x, 5 + i, blue), layout.maximum());
                    }
                }
            }
        }
    }

    // A gradient whose every sample has low bits of its own, stretched at 100 and 90 %.
    void matchesTheDoubleReference_data() { addLayoutRows(false); }
    void matchesTheDoubleReference()
    {
        const Layout layout = fetchedLayout();
        const QImage master = makePicture(layout, 23, 200, [&](int x, int y, int c) {
            if (c == layout.alpha())
                return 20000 + y * 200 + x * 50;
            return 1000 + y * 300 + c * 1111 + x * 13 + (y * 7 + x) % 5;
        });
        BandStretcher stretcher;
        BandStretcher::Preview out;
        QVERIFY(stretcher.stretch(master, 20, 180, 100, out));
        QVERIFY(sameRows(out.result, 0, master, 0, 200));

        QVERIFY(stretcher.stretch(master, 20, 180, 90, out));
        const QImage expected = referenceBand(master, layout, 20, 160, 144);
        int worst = 0;
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 23; ++x)
                for (int c = 0; c < layout.channels(); ++c)
                    worst = std::max(worst, std::abs(sampleAt(out.result, layout, x, 20 + y, c) - sampleAt(expected, layout, x, y, c)));
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    }

    void otherFormatsGoToALosslessLayout_data()
    {
        QTest::addColumn<QImage>("master");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("exact"); // the layout holds every value master has
        const QImage argb = noise({ QImage::Format_ARGB32 }, 19, 30, 3);
        QImage transparentPalette = argb.convertToFormat(QImage::Format_Indexed8, { qRgba(255, 0, 0, 0), qRgba(10, 200, 30, 255), qRgba(1, 2, 3, 128) });
        QImage greyPalette = argb.convertToFormat(QImage::Format_Indexed8, { qRgb(0, 0, 0), qRgb(90, 90, 90), qRgb(255, 255, 255) });
        QImage colourPalette = argb.convertToFormat(QImage::Format_Indexed8, { qRgb(0, 0, 255), qRgb(90, 10, 90), qRgb(255, 255, 0) });
        QTest::newRow("palette with alpha") << transparentPalette << int(QImage::Format_ARGB32) << true;
        QTest::newRow("grey palette") << greyPalette << int(QImage::Format_Grayscale8) << true;
        QTest::newRow("colour palette") << colourPalette << int(QImage::Format_RGB888) << true;
        QTest::newRow("mono") << argb.convertToFormat(QImage::Format_Mono) << int(QImage::Format_Grayscale8) << true;
        QTest::newRow("RGB16") << argb.convertToFormat(QImage::Format_RGB16) << int(QImage::Format_RGB888) << true;
        QTest::newRow("ARGB4444 premultiplied") << argb.convertToFormat(QImage::Format_ARGB4444_Premultiplied)
                                                << int(QImage::Format_ARGB32_Premultiplied) << true;
        QTest::newRow("alpha only") << argb.convertToFormat(QImage::Format_Alpha8) << int(QImage::Format_ARGB32_Premultiplied) << true;
        const QImage deep = noise({ QImage::Format_RGBA64 }, 19, 30, 4);
        QTest::newRow("RGB30") << deep.convertToFormat(QImage::Format_RGB30) << int(QImage::Format_RGBX64) << false;
        QTest::newRow("A2RGB30 premultiplied") << deep.convertToFormat(QImage::Format_A2RGB30_Premultiplied)
                                               << int(QImage::Format_RGBA64_Premultiplied) << true;
        QTest::newRow("half floats with alpha") << deep.convertToFormat(QImage::Format_RGBA16FPx4) << int(QImage::Format_RGBA64) << false;
        QTest::newRow("floats") << deep.convertToFormat(QImage::Format_RGBX32FPx4) << int(QImage::Format_RGBX64) << false;
    }
    void otherFormatsGoToALosslessLayout()
    {
        QFETCH(QImage, master);
        QFETCH(int, expected);
        QFETCH(bool, exact);
        QCOMPARE(Platform::OwnLayout(master), QImage::Format(expected));
        BandStretcher stretcher;
        BandStretcher::Preview out;
        QVERIFY(stretcher.stretch(master, 4, 20, 100, out));
        QCOMPARE(out.result.format(), QImage::Format(expected));
        QCOMPARE(out.result, master.convertToFormat(QImage::Format(expected)));
        if (exact)
            QCOMPARE(out.result.convertToFormat(QImage::Format_RGBA64), master.convertToFormat(QImage::Format_RGBA64));
        QVERIFY(stretcher.stretch(master, 4, 20, 90, out));
        QCOMPARE(out.result.format(), QImage::Format(expected));
    }

    // The whole stretch, vector loops and all, gives the plain build's bits: the integer pass of
    // 8-bit straight alpha where it applies, else the float pass.
    void vectorPassEqualsThePlainBuild_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("greyAlpha");
        for (QImage::Format format : { QImage::Format_ARGB32, QImage::Format_RGBA8888, QImage::Format_RGBX64,
                 QImage::Format_RGBA64, QImage::Format_RGBA64_Premultiplied, QImage::Format_Grayscale16 })
            QTest::newRow(qPrintable(QStringLiteral("format %1").arg(int(format)))) << int(format) << false;
    }
    void vectorPassEqualsThePlainBuild()
    {
        const Layout layout = fetchedLayout();
        // Alpha through every level, 0 included; a width whose rows end in a part-filled vector
        // and, for 8 bits, in a part-filled strip.
        const QImage master = makePicture(layout, 533, 90, [&](int x, int y, int c) {
            if (c == layout.alpha())
                return ((x + 3 * y) % 40) * 1700;
            return (x * 977 + y * 131 + c * 7919) % 65536;
        });
        BandStretcher stretcher;
        BandStretcher::Preview out;
        for (int scale : { 90, 230, 40 }) {
            QVERIFY(stretcher.stretch(master, 10, 80, scale, out));
            const int newRows = Quorrel::NewBandHeight(70, scale);
            QImage plain(master.width(), newRows, master.format());
            const size_t stride = size_t(master.bytesPerLine());
            const ScalarPlatform::RowSpan in { master.constBits() + 10 * stride, stride, 70 };
            const ScalarPlatform::MutableRowSpan rows { plain.bits(), size_t(plain.bytesPerLine()), newRows };
            if (ScalarPlatform::StraightAlphaRowsOf(master.format())) {
                QVERIFY(ScalarPlatform::StraightAlphaVerticalPass(in, rows, master.width(),
                    ScalarPlatform::ComputeWeights(70, newRows, ScalarPlatform::rfBicubic), 1));
            } else {
                ScalarPlatform::FloatRowLayout floatRows;
                QVERIFY(ScalarPlatform::FloatRowLayoutOf(master.format(), floatRows));
                ScalarPlatform::FloatVerticalPass(in, rows, master.width(), floatRows,
                    ScalarPlatform::ComputeRealWeights(70, newRows, ScalarPlatform::rfBicubic), 1);
            }
            QVERIFY2(sameRows(out.result, 10, plain, 0, newRows), qPrintable(QStringLiteral("at %1 %").arg(scale)));
        }
    }

    // The float loop's builds for the processor's vector units give the plain build's bits.
    void floatRowBuildsAgree_data()
    {
        QTest::addColumn<int>("taps");
        QTest::addColumn<int>("count");
        QTest::newRow("one tap") << 1 << 200;
        QTest::newRow("four taps, whole blocks") << 4 << 2048;
        QTest::newRow("five taps, a tail") << 5 << 2047;
        QTest::newRow("nine taps, short row") << 9 << 37;
    }
    void floatRowBuildsAgree()
    {
        QFETCH(int, taps);
        QFETCH(int, count);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> sample(0.0f, 65535.0f * 65535.0f);
        std::uniform_real_distribution<float> weight(-0.2f, 0.9f);
        std::vector<std::vector<float>> rows(static_cast<size_t>(taps), std::vector<float>(static_cast<size_t>(count)));
        std::vector<const float*> pointers;
        std::vector<float> weights;
        for (auto& row : rows) {
            std::generate(row.begin(), row.end(), [&] { return sample(random); });
            pointers.push_back(row.data());
            weights.push_back(weight(random));
        }
        std::vector<float> fast(static_cast<size_t>(count));
        std::vector<float> plain(static_cast<size_t>(count));
        Platform::FloatVerticalRow(pointers.data(), weights.data(), taps, fast.data(), size_t(count));
        ScalarPlatform::FloatVerticalRow(pointers.data(), weights.data(), taps, plain.data(), size_t(count));
        QVERIFY(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)) == 0);
    }
};

QTEST_GUILESS_MAIN(TestBandLayouts)
#include "tst_bandlayouts.moc"
