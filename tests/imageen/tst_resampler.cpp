// SPDX-License-Identifier: MIT
// Properties of the separable resampler and the display copy, and an exact check of the
// bicubic convolution against a plain double-precision reference.
#include "DisplayScale.h"
#include "ResamplePasses.h"
#include "ResampleRows.h"
#include "ResampleWeights.h"
#include "Resampler.h"
#include "TestPictures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

using namespace Platform;
using TestPictures::noisePicture;

namespace {

const std::array<std::pair<TResampleFilter, const char*>, 12> Filters { {
    { rfNone, "none" },
    { rfTriangle, "triangle" },
    { rfHermite, "hermite" },
    { rfBell, "bell" },
    { rfBSpline, "bspline" },
    { rfLanczos3, "lanczos3" },
    { rfMitchell, "mitchell" },
    { rfBox, "box" },
    { rfLanczos2, "lanczos2" },
    { rfGaussian, "gaussian" },
    { rfQuadratic, "quadratic" },
    { rfBicubic, "bicubic" },
} };

struct Resize
{
    QSize from;
    QSize to;
    const char* name;
};

// Each pass alone in both directions, both passes in both orders, and the extremes.
const std::array<Resize, 8> Resizes { {
    { { 40, 30 }, { 40, 7 }, "rows-shrink" },
    { { 40, 30 }, { 40, 71 }, "rows-grow" },
    { { 40, 30 }, { 9, 30 }, "columns-shrink" },
    { { 40, 30 }, { 97, 30 }, "columns-grow" },
    { { 40, 30 }, { 13, 11 }, "both-shrink" },
    { { 23, 17 }, { 50, 61 }, "both-grow" },
    { { 40, 30 }, { 1, 1 }, "to-one-pixel" },
    { { 1, 1 }, { 5, 3 }, "from-one-pixel" },
} };

// Deterministic content: a smooth part plus a little noise, different per channel.
QImage pattern(int w, int h, QImage::Format format, uint32_t seed = 1)
{
    QImage image(w, h, format);
    const int bpp = image.depth() / 8;
    uint32_t state = seed;
    for (int y = 0; y < h; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < w * bpp; ++x) {
            state = state * 1664525u + 1013904223u;
            const double smooth = 127.5 + 100.0 * std::sin(0.21 * x + 0.13 * y + x % bpp);
            row[x] = uchar(std::clamp(smooth + double(state >> 28) - 7.5, 0.0, 255.0));
        }
    }
    return image;
}

std::vector<double> channelMeans(const QImage& image)
{
    const int bpp = image.depth() / 8;
    std::vector<double> sum(size_t(bpp), 0.0);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width() * bpp; ++x)
            sum[size_t(x % bpp)] += row[x];
    }
    for (double& s : sum)
        s /= double(image.width()) * image.height();
    return sum;
}

// Largest difference of any byte of the pixels of two images of one size and format.
int maxDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    const int bytes = a.width() * a.depth() / 8;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < bytes; ++x)
            worst = std::max(worst, std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x])));
    return worst;
}

// On mismatch the actual image is kept for a look, in a folder of the run's own that stays
// after it, and its path named in the failure.
QString keep(const QImage& image, const char* name)
{
    static QTemporaryDir kept(QDir::temp().filePath(QStringLiteral("tst_resampler-XXXXXX")));
    kept.setAutoRemove(false);
    const QString path = kept.filePath(QStringLiteral("%1.png").arg(QLatin1String(name)));
    image.save(path);
    return path;
}

// The bicubic convolution written out plainly in double precision: Catmull-Rom weights over
// every input sample, the kernel widened by the shrink factor, samples outside the picture
// simply absent, the weights renormalised. Columns first, then rows; between the passes the
// picture is held in 8 bits, rounded and clamped, as in any 8-bit resampler.
double catmullRom(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return 1.5 * x * x * x - 2.5 * x * x + 1.0;
    if (x < 2.0)
        return -0.5 * x * x * x + 2.5 * x * x - 4.0 * x + 2.0;
    return 0.0;
}

std::vector<std::vector<double>> referenceWeights(int in, int out)
{
    const double scale = double(in) / out;
    const double widen = std::max(1.0, scale);
    std::vector<std::vector<double>> weights(size_t(out), std::vector<double>(size_t(in), 0.0));
    for (int i = 0; i < out; ++i) {
        const double center = (i + 0.5) * scale;
        double sum = 0.0;
        for (int j = 0; j < in; ++j)
            sum += weights[size_t(i)][size_t(j)] = catmullRom((j + 0.5 - center) / widen);
        for (double& w : weights[size_t(i)])
            w /= sum;
    }
    return weights;
}

// One pass of the reference over `taps` samples of 4 bytes; straight alpha (alpha at byte 3)
// weighs each colour by its alpha.
void referenceSample(const std::vector<double>& weights, const std::function<const double*(int)>& sample, int taps,
    int bpp, bool alphaWeighted, double* out)
{
    double alpha = 0.0;
    if (alphaWeighted)
        for (int j = 0; j < taps; ++j)
            alpha += weights[size_t(j)] * sample(j)[3];
    for (int c = 0; c < bpp; ++c) {
        double v = 0.0;
        for (int j = 0; j < taps; ++j)
            v += weights[size_t(j)] * sample(j)[c] * (alphaWeighted && c != 3 ? sample(j)[3] : 1.0);
        if (alphaWeighted && c != 3)
            v = alpha > 0 ? v / alpha : 0.0;
        out[c] = std::clamp(std::round(v), 0.0, 255.0);
    }
}

QImage referenceBicubic(const QImage& src, int nw, int nh)
{
    const int w = src.width();
    const int h = src.height();
    const int bpp = src.depth() / 8;
    const bool alphaWeighted = src.format() == QImage::Format_ARGB32 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    const auto wx = referenceWeights(w, nw);
    const auto wy = referenceWeights(h, nh);
    std::vector<double> in(size_t(w) * size_t(h) * size_t(bpp));
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * bpp; ++i)
            in[size_t(y) * size_t(w * bpp) + size_t(i)] = src.constScanLine(y)[i];
    std::vector<double> mid(size_t(nw) * size_t(h) * size_t(bpp), 0.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < nw; ++x)
            referenceSample(wx[size_t(x)], [&](int j) { return &in[(size_t(y) * w + j) * bpp]; }, w, bpp, alphaWeighted,
                &mid[(size_t(y) * nw + x) * bpp]);
    QImage out(nw, nh, src.format());
    std::vector<double> pixel(static_cast<size_t>(bpp));
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            referenceSample(wy[size_t(y)], [&](int j) { return &mid[(size_t(j) * nw + x) * bpp]; }, h, bpp, alphaWeighted,
                pixel.data());
            for (int c = 0; c < bpp; ++c)
                out.scanLine(y)[x * bpp + c] = uchar(pixel[size_t(c)]);
        }
    return out;
}

// For straight alpha the colour matters as far as it shows: the largest difference of colour
// times alpha (in levels) and of alpha.
int paintedDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max(worst, std::abs(qAlpha(p) - qAlpha(q)));
            const std::array<std::pair<int, int>, 3> channels { { { qRed(p), qRed(q) }, { qGreen(p), qGreen(q) }, { qBlue(p), qBlue(q) } } };
            for (const auto& [u, v] : channels)
                worst = std::max(worst, int(std::lround(std::abs(u * qAlpha(p) - v * qAlpha(q)) / 255.0)));
        }
    return worst;
}

} // namespace

// The row loops of the build without vector code (tests/imageen/CMakeLists.txt).
namespace ScalarPlatform {
void VerticalRow(const uint8_t* const* rows, const int16_t* weights, int taps, uint8_t* out, size_t bytes);
void HorizontalRow(const uint8_t* in, uint8_t* out, int outPixels, int bytesPerPixel, const int* first,
    const int* count, const int16_t* weights, int stride);
} // namespace ScalarPlatform

class TestResampler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SetResampleThreads(0); }

    void constantStaysConstant_data();
    void constantStaysConstant();
    void meanIsKept_data();
    void meanIsKept();
    void sameSizeIsIdentity_data();
    void sameSizeIsIdentity();
    void rowsAsTheyComeMatchTheWholeRun_data();
    void rowsAsTheyComeMatchTheWholeRun();
    void bicubicMatchesReference_data();
    void bicubicMatchesReference();
    void nearestCopiesSourcePixels();
    void otherFormatsAreConverted_data();
    void otherFormatsAreConverted();
    void premultipliedStaysValid();
    void invalidTargetsGiveNull();
    void threadCountDoesNotChangeResult_data();
    void threadCountDoesNotChangeResult();
    void rowsIntoWritesOnlyItsRows();
    void rowsIntoRejectsMismatches_data();
    void rowsIntoRejectsMismatches();
    void displayCopyAveragesAreas();
    void displayCopyKeepsConstantAndMean_data();
    void displayCopyKeepsConstantAndMean();
    void displayCopyOfSmallPictureIsShared();
    void rowLoopsEqualTheScalarBuild_data();
    void rowLoopsEqualTheScalarBuild();
    void fastVerticalLoopEqualsThePlainOne_data();
    void fastVerticalLoopEqualsThePlainOne();
    void transparentColourNeverShows_data();
    void transparentColourNeverShows();
    void transparentColourNeverShowsInBands_data();
    void transparentColourNeverShowsInBands();
    void whiteEdgeStaysWhite();
};

void TestResampler::constantStaysConstant_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<int>("format");
    for (const auto& [filter, filterName] : Filters)
        for (const Resize& r : Resizes) {
            QTest::addRow("%s-%s-rgb888", filterName, r.name)
                << int(filter) << r.from << r.to << int(QImage::Format_RGB888);
            QTest::addRow("%s-%s-argb32", filterName, r.name)
                << int(filter) << r.from << r.to << int(QImage::Format_ARGB32);
        }
}

void TestResampler::constantStaysConstant()
{
    QFETCH(int, filter);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(int, format);
    QImage src(from, QImage::Format(format));
    src.fill(QColor(201, 17, 99, 140));
    const QImage out = Resample(src, to.width(), to.height(), TResampleFilter(filter));
    QCOMPARE(out.size(), to);
    QCOMPARE(out.format(), src.format());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.pixel(x, y) != src.pixel(0, 0))
                QFAIL(qPrintable(QStringLiteral("pixel (%1,%2) is %3, see %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(out.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(keep(out, QTest::currentDataTag()))));
}

void TestResampler::meanIsKept_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<double>("tolerance");
    // From 96 x 64: integer and odd factors both ways; the nearest neighbour only picks
    // pixels, so it keeps the mean more loosely.
    const std::array<std::pair<QSize, const char*>, 4> targets { {
        { { 96, 57 }, "rows-0.89" },
        { { 96, 150 }, "rows-2.34" },
        { { 41, 64 }, "columns-0.43" },
        { { 33, 29 }, "both-shrink" },
    } };
    for (const auto& [filter, filterName] : Filters)
        for (const auto& [to, toName] : targets)
            QTest::addRow("%s-%s", filterName, toName) << int(filter) << to << (filter == rfNone ? 6.0 : 1.5);
}

void TestResampler::meanIsKept()
{
    QFETCH(int, filter);
    QFETCH(QSize, to);
    QFETCH(double, tolerance);
    const QImage src = pattern(96, 64, QImage::Format_RGB888);
    const QImage out = Resample(src, to.width(), to.height(), TResampleFilter(filter));
    QCOMPARE(out.size(), to);
    const auto before = channelMeans(src);
    const auto after = channelMeans(out);
    for (size_t c = 0; c < before.size(); ++c)
        QVERIFY2(std::fabs(before[c] - after[c]) <= tolerance,
            qPrintable(QStringLiteral("channel %1: %2 -> %3").arg(c).arg(before[c]).arg(after[c])));
}

void TestResampler::sameSizeIsIdentity_data()
{
    QTest::addColumn<int>("filter");
    for (const auto& [filter, filterName] : Filters)
        QTest::addRow("%s", filterName) << int(filter);
}

void TestResampler::sameSizeIsIdentity()
{
    QFETCH(int, filter);
    const QImage src = noisePicture(31, 17, 7);
    QCOMPARE(Resample(src, 31, 17, TResampleFilter(filter)), src);

    // Rows resampled into another image at their own height are copied as they are.
    QImage dst(31, 40, QImage::Format_RGB888);
    dst.fill(Qt::black);
    QVERIFY(ResampleRowsInto(src, 3, 10, dst, 20, 10, TResampleFilter(filter)));
    QCOMPARE(dst.copy(0, 20, 31, 10), src.copy(0, 3, 31, 10));
}

void TestResampler::rowsAsTheyComeMatchTheWholeRun_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("newRows");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("format");
    struct Run
    {
        const char* name;
        int rows;
        int newRows;
        TResampleFilter filter;
    };
    const Run runs[] = {
        { "one row to three", 1, 3, rfBicubic },
        { "seven rows to one", 7, 1, rfBicubic },
        { "shrunk to 90 %", 200, 180, rfBicubic },
        { "enlarged to 300 %", 61, 183, rfBicubic },
        { "shrunk to 1 %", 1000, 10, rfBicubic },
        { "same height", 40, 40, rfBicubic },
        { "Lanczos, wider taps", 150, 97, rfLanczos3 },
    };
    // A layout of each kernel: 8-bit fixed point (with and without premultiplied alpha),
    // 8-bit straight alpha in integers, 16-bit samples in floats.
    const std::pair<const char*, QImage::Format> formats[] = {
        { "RGB888", QImage::Format_RGB888 },
        { "Grayscale8", QImage::Format_Grayscale8 },
        { "ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied },
        { "RGBA8888", QImage::Format_RGBA8888 },
        { "ARGB32", QImage::Format_ARGB32 },
        { "Grayscale16", QImage::Format_Grayscale16 },
        { "RGBX64", QImage::Format_RGBX64 },
        { "RGBA64", QImage::Format_RGBA64 },
    };
    for (const Run& run : runs)
        for (const auto& [formatName, format] : formats)
            QTest::addRow("%s, %s", run.name, formatName)
                << run.rows << run.newRows << int(run.filter) << int(format);
}

// Rows handed over one by one, only the rows the taps reach held, give the rows the whole
// run resampled as a bitmap of its own gives, in every layout.
void TestResampler::rowsAsTheyComeMatchTheWholeRun()
{
    QFETCH(int, rows);
    QFETCH(int, newRows);
    QFETCH(int, filter);
    QFETCH(int, format);
    const QImage src = noisePicture(37, rows, 11, QImage::Format(format));
    QImage expected(37, newRows, src.format());
    QVERIFY(ResampleRowsInto(src, 0, rows, expected, 0, newRows, TResampleFilter(filter)));

    QImage got(37, newRows, src.format());
    got.fill(0);
    const size_t rowBytes = size_t(37 * src.depth() / 8);
    TRowResampler resampler(rows, newRows, 37, src.format(), TResampleFilter(filter));
    int made = 0;
    for (int y = 0; y < rows; ++y)
        QVERIFY(resampler.addRow(src.constScanLine(y), [&](const uint8_t* row) {
            if (made < newRows)
                std::copy(row, row + rowBytes, got.scanLine(made));
            ++made;
            return true;
        }));
    QCOMPARE(made, newRows);
    QVERIFY(resampler.finished());
    for (int y = 0; y < newRows; ++y)
        QVERIFY2(std::equal(got.constScanLine(y), got.constScanLine(y) + rowBytes, expected.constScanLine(y)),
            qPrintable(QStringLiteral("row %1").arg(y)));
}

void TestResampler::bicubicMatchesReference_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<int>("format");
    const std::array<Resize, 7> cases { {
        { { 13, 20 }, { 13, 18 }, "rows-0.9" },
        { { 13, 20 }, { 13, 5 }, "rows-0.25" },
        { { 13, 9 }, { 13, 23 }, "rows-grow" },
        { { 20, 9 }, { 7, 9 }, "columns-shrink" },
        { { 9, 9 }, { 25, 9 }, "columns-grow" },
        { { 19, 15 }, { 6, 5 }, "both-shrink" },
        { { 8, 7 }, { 21, 13 }, "both-grow" },
    } };
    for (const Resize& r : cases) {
        QTest::addRow("%s-rgb888", r.name) << r.from << r.to << int(QImage::Format_RGB888);
        QTest::addRow("%s-argb32", r.name) << r.from << r.to << int(QImage::Format_ARGB32);
    }
}

void TestResampler::bicubicMatchesReference()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(int, format);
    // Noise has the hardest edges: overshoot, clamping and renormalised borders all show.
    const QImage src = noisePicture(from.width(), from.height(), 42, QImage::Format(format));
    const QImage out = Resample(src, to.width(), to.height(), rfBicubic);
    const QImage expected = referenceBicubic(src, to.width(), to.height());
    QCOMPARE(out.size(), to);
    const int worst = src.hasAlphaChannel() ? paintedDifference(out, expected) : maxDifference(out, expected);
    // The picture is kept only on failure: a QVERIFY2 message would be built (and written) on
    // every run.
    if (worst > 1)
        QFAIL(qPrintable(QStringLiteral("off by %1, see %2").arg(worst).arg(keep(out, QTest::currentDataTag()))));
}

void TestResampler::nearestCopiesSourcePixels()
{
    const QImage src = noisePicture(5, 4, 3);
    const QImage up = Resample(src, 15, 8, rfNone);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 15; ++x)
            QCOMPARE(up.pixel(x, y), src.pixel(x / 3, y / 2));

    const QImage down = Resample(noisePicture(12, 9, 5, QImage::Format_ARGB32), 4, 3, rfNone);
    const QImage big = noisePicture(12, 9, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            QCOMPARE(down.pixel(x, y), big.pixel(3 * x + 1, 3 * y + 1));
}

void TestResampler::otherFormatsAreConverted_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("expected");
    QTest::addRow("grayscale8") << int(QImage::Format_Grayscale8) << int(QImage::Format_RGB888);
    QTest::addRow("rgb16") << int(QImage::Format_RGB16) << int(QImage::Format_RGB888);
    QTest::addRow("rgba64") << int(QImage::Format_RGBA64) << int(QImage::Format_ARGB32);
    QTest::addRow("bgr888") << int(QImage::Format_BGR888) << int(QImage::Format_BGR888);
    QTest::addRow("rgbx8888") << int(QImage::Format_RGBX8888) << int(QImage::Format_RGBX8888);
}

void TestResampler::otherFormatsAreConverted()
{
    QFETCH(int, format);
    QFETCH(int, expected);
    QImage src(20, 10, QImage::Format(format));
    src.fill(QColor(128, 128, 128));
    const QImage out = Resample(src, 7, 33, rfBicubic);
    QCOMPARE(int(out.format()), expected);
    QCOMPARE(out.size(), QSize(7, 33));
    QCOMPARE(out.pixelColor(3, 20), src.pixelColor(0, 0));
}

void TestResampler::premultipliedStaysValid()
{
    // A hard edge from opaque white to transparent overshoots; no colour may exceed alpha.
    QImage src(4, 12, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 4; ++x)
            src.setPixel(x, y, y < 6 ? 0xffffffffu : 0x00000000u);
    const QImage out = Resample(src, 4, 37, rfLanczos3);
    for (int y = 0; y < out.height(); ++y) {
        const QRgb p = out.pixel(0, y);
        QVERIFY2(qRed(p) <= qAlpha(p) && qGreen(p) <= qAlpha(p) && qBlue(p) <= qAlpha(p),
            qPrintable(QString::number(y)));
    }
}

void TestResampler::invalidTargetsGiveNull()
{
    const QImage src = noisePicture(8, 8, 1);
    QVERIFY(Resample(src, 0, 8, rfBicubic).isNull());
    QVERIFY(Resample(src, 8, -1, rfBicubic).isNull());
    QVERIFY(Resample(QImage(), 4, 4, rfBicubic).isNull());
}

void TestResampler::threadCountDoesNotChangeResult_data()
{
    QTest::addColumn<QSize>("to");
    QTest::addRow("rows") << QSize(300, 1777);
    QTest::addRow("columns") << QSize(113, 2000);
    QTest::addRow("both") << QSize(211, 901);
}

void TestResampler::threadCountDoesNotChangeResult()
{
    QFETCH(QSize, to);
    // Tall enough that the rows are split into many chunks.
    const QImage src = pattern(300, 2000, QImage::Format_RGB888, 9);
    SetResampleThreads(1);
    const QImage one = Resample(src, to.width(), to.height(), rfBicubic);
    const QImage oneCopy = DisplayCopy(src, to / 2);
    SetResampleThreads(5);
    QCOMPARE(Resample(src, to.width(), to.height(), rfBicubic), one);
    QCOMPARE(DisplayCopy(src, to / 2), oneCopy);
}

void TestResampler::rowsIntoWritesOnlyItsRows()
{
    const QImage src = noisePicture(37, 50, 11);
    QImage dst(37, 60, QImage::Format_RGB888);
    dst.fill(QColor(1, 2, 3));
    const QImage before = dst;
    QVERIFY(ResampleRowsInto(src, 12, 20, dst, 25, 17, rfBicubic));
    // The rows are a bitmap of their own: the same as resampling a copy of them.
    QCOMPARE(dst.copy(0, 25, 37, 17), Resample(src.copy(0, 12, 37, 20), 37, 17, rfBicubic));
    QCOMPARE(dst.copy(0, 0, 37, 25), before.copy(0, 0, 37, 25));
    QCOMPARE(dst.copy(0, 42, 37, 18), before.copy(0, 42, 37, 18));
    QCOMPARE(before.pixel(0, 30), qRgb(1, 2, 3)); // the shared copy was not written through
}

void TestResampler::rowsIntoRejectsMismatches_data()
{
    QTest::addColumn<QSize>("dstSize");
    QTest::addColumn<int>("dstFormat");
    QTest::addColumn<int>("srcTop");
    QTest::addColumn<int>("srcRows");
    QTest::addColumn<int>("dstTop");
    QTest::addColumn<int>("dstRows");
    const int rgb = QImage::Format_RGB888;
    QTest::addRow("other width") << QSize(11, 30) << rgb << 0 << 5 << 0 << 5;
    QTest::addRow("other format") << QSize(10, 30) << int(QImage::Format_RGB32) << 0 << 5 << 0 << 5;
    QTest::addRow("source rows past end") << QSize(10, 30) << rgb << 18 << 5 << 0 << 5;
    QTest::addRow("negative source top") << QSize(10, 30) << rgb << -1 << 5 << 0 << 5;
    QTest::addRow("target rows past end") << QSize(10, 30) << rgb << 0 << 5 << 26 << 5;
    QTest::addRow("no target rows") << QSize(10, 30) << rgb << 0 << 5 << 0 << 0;
    QTest::addRow("no source rows") << QSize(10, 30) << rgb << 0 << 0 << 0 << 5;
}

void TestResampler::rowsIntoRejectsMismatches()
{
    QFETCH(QSize, dstSize);
    QFETCH(int, dstFormat);
    QFETCH(int, srcTop);
    QFETCH(int, srcRows);
    QFETCH(int, dstTop);
    QFETCH(int, dstRows);
    const QImage src = noisePicture(10, 20, 2);
    QImage dst(dstSize, QImage::Format(dstFormat));
    dst.fill(Qt::white);
    const QImage before = dst.copy();
    QVERIFY(!ResampleRowsInto(src, srcTop, srcRows, dst, dstTop, dstRows, rfBicubic));
    QCOMPARE(dst, before);
}

void TestResampler::displayCopyAveragesAreas()
{
    // Blocks of 4 x 3 pixels, each holding the values 0..11 around its own base: the copy at a
    // quarter width and a third height is each block's exact mean.
    QImage src(16, 9, QImage::Format_RGB888);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            const int base = 20 * (x / 4) + 60 * (y / 3);
            const int v = base + (x % 4) + 4 * (y % 3);
            src.setPixel(x, y, qRgb(v, 255 - v, v / 2));
        }
    const QImage out = DisplayCopy(src, QSize(4, 3));
    QCOMPARE(out.size(), QSize(4, 3));
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            const double mean = 20 * bx + 60 * by + 5.5; // mean of 0..11
            const QRgb p = out.pixel(bx, by);
            QVERIFY(std::abs(qRed(p) - mean) <= 0.5 + 1e-9);
            QVERIFY(std::abs(qGreen(p) - (255 - mean)) <= 0.5 + 1e-9);
        }
}

void TestResampler::displayCopyKeepsConstantAndMean_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addRow("odd-factors") << QSize(601, 403) << QSize(97, 61);
    QTest::addRow("wide-view") << QSize(500, 300) << QSize(520, 120);
    QTest::addRow("one-pixel") << QSize(64, 48) << QSize(1, 1);
    QTest::addRow("columns-only") << QSize(300, 40) << QSize(77, 40);
}

void TestResampler::displayCopyKeepsConstantAndMean()
{
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QImage flat(from, QImage::Format_ARGB32);
    flat.fill(QColor(10, 200, 77, 33));
    const QImage flatCopy = DisplayCopy(flat, to);
    QCOMPARE(flatCopy.size(), to);
    for (int y = 0; y < to.height(); ++y)
        for (int x = 0; x < to.width(); ++x)
            QCOMPARE(flatCopy.pixel(x, y), flat.pixel(0, 0));

    const QImage src = pattern(from.width(), from.height(), QImage::Format_RGB888, 4);
    const auto before = channelMeans(src);
    const auto after = channelMeans(DisplayCopy(src, to));
    for (size_t c = 0; c < before.size(); ++c)
        QVERIFY2(std::fabs(before[c] - after[c]) <= (to == QSize(1, 1) ? 0.5 : 1.5),
            qPrintable(QStringLiteral("channel %1: %2 -> %3").arg(c).arg(before[c]).arg(after[c])));
}

void TestResampler::displayCopyOfSmallPictureIsShared()
{
    const QImage src = noisePicture(40, 30, 8);
    QCOMPARE(DisplayCopy(src, QSize(40, 30)).cacheKey(), src.cacheKey());
    QCOMPARE(DisplayCopy(src, QSize(800, 600)).cacheKey(), src.cacheKey());
    QCOMPARE(DisplayCopy(src, QSize()).cacheKey(), src.cacheKey());
}

namespace {

// Rows of random bytes, and weights as the kernels give them: some negative, summing to one in
// fixed point, with overshoot so that the results need clamping at both ends.
struct RowsAndWeights
{
    std::vector<std::vector<uint8_t>> data;
    std::vector<int16_t> weights;

    std::vector<const uint8_t*> rowPointers() const
    {
        std::vector<const uint8_t*> rows;
        for (const auto& row : data)
            rows.push_back(row.data());
        return rows;
    }
};

RowsAndWeights randomRowsAndWeights(int taps, size_t bytes, uint32_t seed)
{
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    RowsAndWeights input;
    input.data.assign(static_cast<size_t>(taps), std::vector<uint8_t>(bytes));
    for (auto& row : input.data)
        for (auto& b : row)
            b = uint8_t(next());
    input.weights.resize(static_cast<size_t>(taps));
    int32_t sum = 0;
    for (int k = 0; k + 1 < taps; ++k) {
        input.weights[size_t(k)] = int16_t(int(next() % 12000) - 4000);
        sum += input.weights[size_t(k)];
    }
    input.weights[size_t(taps - 1)] = int16_t(std::clamp<int32_t>(Platform::WeightOne - sum, -32768, 32767));
    return input;
}

} // namespace

void TestResampler::fastVerticalLoopEqualsThePlainOne_data()
{
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("bytes");
    // Odd and even tap counts, rows shorter than one vector block, exactly one, and with a tail.
    for (const int taps : { 1, 2, 3, 5, 8, 13 })
        for (const int bytes : { 1, 31, 32, 33, 100, 18000 })
            QTest::addRow("%d taps, %d bytes", taps, bytes) << taps << bytes;
}

void TestResampler::fastVerticalLoopEqualsThePlainOne()
{
    QFETCH(int, taps);
    QFETCH(int, bytes);
    const size_t width = static_cast<size_t>(bytes);
    const RowsAndWeights input = randomRowsAndWeights(taps, width, uint32_t(taps * 7919 + bytes));
    const std::vector<const uint8_t*> rows = input.rowPointers();
    const std::vector<int16_t>& weights = input.weights;
    std::vector<uint8_t> plain(width), fast(width);
    Platform::VerticalRowPlain(rows.data(), weights.data(), taps, plain.data(), width);
    if (!Platform::VerticalRowFast(rows.data(), weights.data(), taps, fast.data(), width))
        QSKIP("this processor has no multiply-add pairs");
    QCOMPARE(fast, plain);
}

void TestResampler::rowLoopsEqualTheScalarBuild_data()
{
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("bytesPerPixel");
    QTest::newRow("bicubic, RGB, odd width") << 4 << 333 << 3;
    QTest::newRow("bicubic, RGBA") << 4 << 256 << 4;
    QTest::newRow("one tap, RGB") << 1 << 77 << 3;
    QTest::newRow("lanczos reduction, RGBA") << 13 << 1021 << 4;
    QTest::newRow("narrow") << 5 << 3 << 3;
}

// The vector code (target clones, multiply-add pairs) and the plain code built without any
// vectorising give the same bytes for the same rows and weights, on any processor.
void TestResampler::rowLoopsEqualTheScalarBuild()
{
    QFETCH(int, taps);
    QFETCH(int, pixels);
    QFETCH(int, bytesPerPixel);
    const size_t bytes = size_t(pixels) * size_t(bytesPerPixel);
    const RowsAndWeights input = randomRowsAndWeights(taps, bytes, uint32_t(taps * 31 + pixels));
    const std::vector<const uint8_t*> rows = input.rowPointers();
    const std::vector<int16_t>& weights = input.weights;
    std::vector<uint8_t> vector(bytes), scalar(bytes);
    Platform::VerticalRow(rows.data(), weights.data(), taps, vector.data(), bytes);
    ScalarPlatform::VerticalRow(rows.data(), weights.data(), taps, scalar.data(), bytes);
    QCOMPARE(vector, scalar);

    // Horizontally: each output pixel from `taps` input pixels of the first row, windows
    // clipped at the right edge.
    const int outPixels = std::max(1, pixels / 2);
    std::vector<int> first(static_cast<size_t>(outPixels)), count(static_cast<size_t>(outPixels));
    std::vector<int16_t> hWeights(static_cast<size_t>(outPixels) * static_cast<size_t>(taps));
    for (int i = 0; i < outPixels; ++i) {
        first[size_t(i)] = std::min(pixels - 1, 2 * i);
        count[size_t(i)] = std::min(taps, pixels - first[size_t(i)]);
        for (int k = 0; k < taps; ++k)
            hWeights[size_t(i) * size_t(taps) + size_t(k)] = weights[size_t(k)];
    }
    std::vector<uint8_t> hVector(static_cast<size_t>(outPixels) * static_cast<size_t>(bytesPerPixel));
    std::vector<uint8_t> hScalar(hVector.size());
    Platform::HorizontalRow(rows[0], hVector.data(), outPixels, bytesPerPixel, first.data(), count.data(),
        hWeights.data(), taps);
    ScalarPlatform::HorizontalRow(rows[0], hScalar.data(), outPixels, bytesPerPixel, first.data(),
        count.data(), hWeights.data(), taps);
    QCOMPARE(hVector, hScalar);
}

namespace {

// Opaque and half-transparent white and orange patches scattered over fully transparent pixels
// whose colour is `hidden`: whatever that colour, what is visible must come out the same.
QImage transparencyPicture(QImage::Format format, QRgb hidden, int w = 23, int h = 19)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int cell = (x / 3 + y / 4) % 4;
            const QRgb colour = cell == 0 ? qRgba(255, 255, 255, 255)
                : cell == 1               ? qRgba(255, 255, 255, 88)
                : cell == 2               ? qRgba(250, 140, 20, 200)
                                          : (hidden & 0x00ffffffu);
            image.setPixel(x, y, colour);
        }
    return image.convertToFormat(format);
}

// The largest difference of the colour of pixels visible in either picture.
int visibleColourDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            worst = std::max(worst, std::abs(qAlpha(p) - qAlpha(q)));
            // Colour is only seen in proportion to alpha: compare what is painted.
            const int alpha = std::max(qAlpha(p), qAlpha(q));
            if (alpha == 0)
                continue;
            const std::array<std::pair<int, int>, 3> channels { { { qRed(p), qRed(q) }, { qGreen(p), qGreen(q) }, { qBlue(p), qBlue(q) } } };
            for (const auto& [u, v] : channels)
                worst = std::max(worst, std::abs(u * qAlpha(p) - v * qAlpha(q)) / 255);
        }
    return worst;
}

void addScaleRows()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QSize>("target");
    const QList<QSize> targets { { 23, 7 }, { 23, 45 }, { 9, 19 }, { 51, 19 }, { 5, 4 }, { 40, 33 }, { 12, 60 } };
    for (const QImage::Format format : { QImage::Format_ARGB32, QImage::Format_RGBA8888, QImage::Format_ARGB32_Premultiplied })
        for (const auto& [filter, name] : Filters)
            for (const QSize& target : targets)
                QTest::addRow("%d-%s-%dx%d", int(format), name, target.width(), target.height())
                    << int(format) << int(filter) << target;
}

} // namespace

void TestResampler::transparentColourNeverShows_data()
{
    addScaleRows();
}

void TestResampler::transparentColourNeverShows()
{
    QFETCH(int, format);
    QFETCH(int, filter);
    QFETCH(QSize, target);
    const auto f = QImage::Format(format);
    const QImage black = transparencyPicture(f, qRgb(0, 0, 0));
    const QImage green = transparencyPicture(f, qRgb(0, 255, 0));
    const QImage a = Resample(black, target.width(), target.height(), TResampleFilter(filter));
    const QImage b = Resample(green, target.width(), target.height(), TResampleFilter(filter));
    QCOMPARE(int(a.format()), format);
    // One level for the rounding of the premultiplied step.
    QVERIFY2(visibleColourDifference(a, b) <= 1, "transparent colour leaked into the resampled picture");
    const QImage shownA = DisplayCopy(black, target.boundedTo(black.size()));
    const QImage shownB = DisplayCopy(green, target.boundedTo(green.size()));
    QVERIFY2(visibleColourDifference(shownA, shownB) <= 1, "transparent colour leaked into the display copy");
}

void TestResampler::transparentColourNeverShowsInBands_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rows");
    for (const QImage::Format format : { QImage::Format_ARGB32, QImage::Format_RGBA8888 })
        for (const int rows : { 3, 9, 20, 31 })
            QTest::addRow("%d-%d", int(format), rows) << int(format) << rows;
}

void TestResampler::transparentColourNeverShowsInBands()
{
    QFETCH(int, format);
    QFETCH(int, rows);
    const auto f = QImage::Format(format);
    const QImage black = transparencyPicture(f, qRgb(0, 0, 0));
    const QImage green = transparencyPicture(f, qRgb(0, 255, 0));
    QImage a(black.width(), 40, f);
    QImage b(black.width(), 40, f);
    a.fill(Qt::transparent);
    b.fill(Qt::transparent);
    QVERIFY(ResampleRowsInto(black, 4, 10, a, 2, rows, rfBicubic));
    QVERIFY(ResampleRowsInto(green, 4, 10, b, 2, rows, rfBicubic));
    QVERIFY(visibleColourDifference(a, b) <= 1);
}

void TestResampler::whiteEdgeStaysWhite()
{
    // Half-transparent white beside fully transparent black: reduced, still white, never grey.
    QImage src(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            src.setPixel(x, y, x < 4 ? qRgba(255, 255, 255, 88) : qRgba(0, 0, 0, 0));
    for (const QImage& out : { Resample(src, 3, 3, rfBicubic), DisplayCopy(src, QSize(3, 3)) }) {
        const QRgb middle = out.pixel(1, 1);
        QVERIFY(qAlpha(middle) > 0);
        QVERIFY2(qRed(middle) >= 250 && qGreen(middle) >= 250 && qBlue(middle) >= 250,
            qPrintable(QStringLiteral("%1").arg(middle, 8, 16)));
    }
}

QTEST_GUILESS_MAIN(TestResampler)
#include "tst_resampler.moc"
