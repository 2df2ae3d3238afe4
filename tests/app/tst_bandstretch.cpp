// SPDX-License-Identifier: MIT
// The band engine: which rows go where, the new band height, formats, and buffer reuse.
#include "BandStretch.h"
#include "PictureLayout.h"

#include "Resampler.h"
#include "TestPictures.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <vector>

using Quorrel::BandStretcher;
using TestPictures::noisePicture;

namespace {

QImage rows(const QImage& image, int top, int count)
{
    return image.copy(0, top, image.width(), count);
}

} // namespace

class TestBandStretch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newBandHeight_data();
    void newBandHeight();
    void stretch_data();
    void stretch();
    void sourceFormats_data();
    void sourceFormats();
    void bandSharesMasterRows();
    void buffersAreReusedOnlyWhenFree();
    void preparedBlockTakesResultsOfAnyHeight_data();
    void preparedBlockTakesResultsOfAnyHeight();
    void prepareLetsGoOfBlocksThatDoNotFit();
    void rowsCopiedWhateverTheStride_data();
    void rowsCopiedWhateverTheStride();
};

void TestBandStretch::newBandHeight_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("expected");
    QTest::addRow("4.5 to even 4") << 5 << 90 << 4;
    QTest::addRow("13.5 to even 14") << 15 << 90 << 14;
    QTest::addRow("0.5 to even 0") << 1 << 50 << 0;
    QTest::addRow("1.5 to even 2") << 3 << 50 << 2;
    QTest::addRow("60 at 90") << 60 << 90 << 54;
    QTest::addRow("nearest below half") << 7 << 33 << 2; // 2.31
    QTest::addRow("nearest above half") << 7 << 37 << 3; // 2.59
    QTest::addRow("largest scale") << 7 << 300 << 21;
    QTest::addRow("no rows") << 0 << 90 << 0;
    QTest::addRow("big band") << 2000 << 90 << 1800;
}

void TestBandStretch::newBandHeight()
{
    QFETCH(int, rows);
    QFETCH(int, scale);
    QFETCH(int, expected);
    QCOMPARE(Quorrel::NewBandHeight(rows, scale), expected);
}

void TestBandStretch::stretch_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("made");
    QTest::addColumn<int>("bandTop"); // after clamping
    QTest::addColumn<int>("bandRows"); // after clamping
    QTest::addColumn<int>("newRows");
    const int rgb = QImage::Format_RGB888;
    const int argb = QImage::Format_ARGB32;
    QTest::addRow("middle") << 40 << rgb << 12 << 27 << 90 << true << 12 << 15 << 14;
    QTest::addRow("touching first row") << 40 << rgb << 0 << 10 << 90 << true << 0 << 10 << 9;
    QTest::addRow("touching last row") << 40 << rgb << 30 << 40 << 150 << true << 30 << 10 << 15;
    QTest::addRow("whole picture") << 40 << rgb << 0 << 40 << 90 << true << 0 << 40 << 36;
    QTest::addRow("past both edges") << 40 << rgb << -5 << 45 << 120 << true << 0 << 40 << 48;
    QTest::addRow("60 rows at 90") << 100 << rgb << 20 << 80 << 90 << true << 20 << 60 << 54;
    QTest::addRow("one row at 50 vanishes") << 40 << rgb << 5 << 6 << 50 << true << 5 << 1 << 0;
    QTest::addRow("scale 100 with alpha") << 40 << argb << 10 << 30 << 100 << true << 10 << 20 << 20;
    QTest::addRow("squashed with alpha") << 40 << argb << 10 << 30 << 35 << true << 10 << 20 << 7;
    QTest::addRow("outside below") << 40 << rgb << 40 << 50 << 90 << false << 0 << 0 << 0;
    QTest::addRow("outside above") << 40 << rgb << -10 << 0 << 90 << false << 0 << 0 << 0;
    QTest::addRow("inverted") << 40 << rgb << 20 << 10 << 90 << false << 0 << 0 << 0;
    QTest::addRow("empty") << 40 << rgb << 10 << 10 << 90 << false << 0 << 0 << 0;
    QTest::addRow("nothing left") << 1 << rgb << 0 << 1 << 50 << false << 0 << 0 << 0;
}

void TestBandStretch::stretch()
{
    QFETCH(int, height);
    QFETCH(int, format);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, scale);
    QFETCH(bool, made);
    QFETCH(int, bandTop);
    QFETCH(int, bandRows);
    QFETCH(int, newRows);

    const int width = 23;
    const QImage master = noisePicture(width, height, 5, QImage::Format(format));
    const QImage oldBand(3, 3, QImage::Format_RGB888);
    const QImage oldResult(4, 4, QImage::Format_RGB888);
    BandStretcher::Preview out { oldBand, oldResult };

    BandStretcher stretcher;
    QCOMPARE(stretcher.stretch(master, top, bottom, scale, out), made);
    if (!made) {
        QCOMPARE(out.band.cacheKey(), oldBand.cacheKey());
        QCOMPARE(out.result.cacheKey(), oldResult.cacheKey());
        return;
    }

    // Band and result keep the master's layout.
    const int bandBottom = bandTop + bandRows;
    QCOMPARE(out.band.format(), master.format());
    QCOMPARE(out.band, rows(master, bandTop, bandRows));
    QCOMPARE(out.result.format(), master.format());
    QCOMPARE(out.result.size(), QSize(width, height - bandRows + newRows));
    QCOMPARE(rows(out.result, 0, bandTop), rows(master, 0, bandTop));
    QCOMPARE(rows(out.result, bandTop + newRows, height - bandBottom),
        rows(master, bandBottom, height - bandBottom));
    if (newRows > 0)
        QCOMPARE(rows(out.result, bandTop, newRows),
            Platform::Resample(rows(master, bandTop, bandRows), width, newRows, Platform::rfBicubic));
    if (scale == 100)
        QCOMPARE(out.result, master);
}

void TestBandStretch::sourceFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("tolerance"); // straight alpha is summed in floats, 24-bit in 14-bit fixed point
    QTest::addRow("rgb888") << int(QImage::Format_RGB888) << 0;
    QTest::addRow("rgb32") << int(QImage::Format_RGB32) << 0;
    QTest::addRow("argb32") << int(QImage::Format_ARGB32) << 1;
    QTest::addRow("argb32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << 0;
    QTest::addRow("rgba8888") << int(QImage::Format_RGBA8888) << 1;
    QTest::addRow("rgbx8888") << int(QImage::Format_RGBX8888) << 0;
    QTest::addRow("bgr888") << int(QImage::Format_BGR888) << 0;
    QTest::addRow("grayscale8") << int(QImage::Format_Grayscale8) << 0;
}

void TestBandStretch::sourceFormats()
{
    QFETCH(int, format);
    QFETCH(int, tolerance);
    // An opaque picture in any 8-bit layout keeps that layout, and its preview has the colours
    // of its 24-bit conversion's preview.
    const QImage master = noisePicture(17, 30, 9).convertToFormat(QImage::Format(format));
    const QImage rgb = master.convertToFormat(QImage::Format_RGB888);
    BandStretcher stretcher;
    BandStretcher::Preview fromMaster;
    BandStretcher::Preview fromRgb;
    QVERIFY(stretcher.stretch(master, 8, 20, 90, fromMaster));
    QVERIFY(stretcher.stretch(rgb, 8, 20, 90, fromRgb));
    QCOMPARE(fromMaster.band.format(), master.format());
    QCOMPARE(fromMaster.result.format(), master.format());
    QCOMPARE(fromMaster.band.convertToFormat(QImage::Format_RGB888), fromRgb.band);
    const int difference = TestPictures::largestChannelDifference(fromMaster.result, fromRgb.result);
    QVERIFY2(difference <= tolerance, qPrintable(QString::number(difference)));
}

void TestBandStretch::bandSharesMasterRows()
{
    QImage master = noisePicture(19, 30, 3);
    const QImage expected = rows(master, 6, 10);
    BandStretcher stretcher;
    BandStretcher::Preview out;
    QVERIFY(stretcher.stretch(master, 6, 16, 80, out));
    QCOMPARE(out.band.constBits(), master.constBits() + 6 * master.bytesPerLine());

    // Changing or dropping the master leaves the band as it was.
    master.fill(Qt::red);
    QCOMPARE(out.band, expected);
    master = QImage();
    QCOMPARE(out.band, expected);
    // Writing to the band gives it rows of its own.
    out.band.setPixel(0, 0, qRgb(1, 2, 3));
    QCOMPARE(out.band.pixel(0, 0), qRgb(1, 2, 3));
}

void TestBandStretch::buffersAreReusedOnlyWhenFree()
{
    const QImage master = noisePicture(31, 50, 4, QImage::Format_ARGB32);
    BandStretcher stretcher;
    BandStretcher::Preview out;
    QVERIFY(stretcher.stretch(master, 10, 30, 90, out));
    const uchar* firstResult = out.result.constBits();
    const uchar* firstBand = out.band.constBits();

    // Released by the caller: the same buffers are filled again.
    QVERIFY(stretcher.stretch(master, 10, 30, 90, out));
    QCOMPARE(out.result.constBits(), firstResult);
    QCOMPARE(out.band.constBits(), firstBand);

    // Still held elsewhere (a view showing it): never written over.
    const QImage shown = out.result;
    const QImage shownBefore = shown.copy();
    QVERIFY(stretcher.stretch(master, 0, 50, 50, out));
    QVERIFY(stretcher.stretch(master, 10, 30, 90, out));
    QVERIFY(out.result.constBits() != shown.constBits());
    QCOMPARE(shown, shownBefore);
    QCOMPARE(out.result, shownBefore);
}

void TestBandStretch::preparedBlockTakesResultsOfAnyHeight_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("format");
    QTest::addRow("heap block") << 301 << 200 << int(QImage::Format_RGB888);
    // 8 MB and more: pages of its own.
    QTest::addRow("mapped block") << 2001 << 1700 << int(QImage::Format_RGB888);
    // The block holds the picture's own layout: four and eight bytes a pixel.
    QTest::addRow("8-bit RGBA, mapped") << 1201 << 1700 << int(QImage::Format_ARGB32);
    QTest::addRow("16-bit RGBA") << 301 << 200 << int(QImage::Format_RGBA64);
}

// After prepare, results up to the picture's height are laid into the one block made for them,
// whatever band and scale, and come out as a fresh stretcher makes them.
void TestBandStretch::preparedBlockTakesResultsOfAnyHeight()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, format);
    const QImage master
        = noisePicture(width, height, 5, QImage::Format_ARGB32).convertToFormat(QImage::Format(format));
    QCOMPARE(Platform::OwnLayout(master), master.format());
    const size_t blockBytes = size_t(master.bytesPerLine()) * size_t(height);
    BandStretcher stretcher;
    stretcher.prepare(master);
    QCOMPARE(stretcher.keptBytes(), blockBytes);

    BandStretcher::Preview out;
    const uchar* block = nullptr;
    const struct
    {
        int top, bottom, scale;
    } clicks[] = { { height / 4, height * 3 / 4, 90 }, { 0, height, 100 }, { 10, height / 2, 50 },
        { height / 3, height - 1, 97 } };
    for (const auto& click : clicks) {
        QVERIFY(stretcher.stretch(master, click.top, click.bottom, click.scale, out));
        if (!block)
            block = out.result.constBits();
        QCOMPARE(out.result.constBits(), block);
        QCOMPARE(stretcher.keptBytes(), blockBytes);
        BandStretcher fresh;
        BandStretcher::Preview expected;
        QVERIFY(fresh.stretch(master, click.top, click.bottom, click.scale, expected));
        QCOMPARE(out.result, expected.result);
    }

    // Taller than the picture: a block of its own, which replaces the prepared one and takes
    // the shorter results after it.
    QVERIFY(stretcher.stretch(master, 0, height / 2, 150, out));
    const uchar* taller = out.result.constBits();
    QVERIFY(taller != block);
    const size_t tallerBytes = size_t(out.result.bytesPerLine()) * size_t(out.result.height());
    QCOMPARE(stretcher.keptBytes(), tallerBytes);
    QVERIFY(stretcher.stretch(master, 0, height / 2, 90, out));
    QCOMPARE(out.result.constBits(), taller);
    QCOMPARE(stretcher.keptBytes(), tallerBytes);
}

// A new picture keeps a free block that fits it and lets go of others; a block a result still
// holds is never written over.
void TestBandStretch::prepareLetsGoOfBlocksThatDoNotFit()
{
    const QImage large = noisePicture(2001, 1700, 6);
    const QImage small = noisePicture(301, 200, 7);
    BandStretcher stretcher;
    stretcher.prepare(large);
    const size_t largeBytes = stretcher.keptBytes();
    stretcher.prepare(noisePicture(2001, 1600, 8)); // fits in the one there is
    QCOMPARE(stretcher.keptBytes(), largeBytes);

    stretcher.prepare(small);
    QCOMPARE(stretcher.keptBytes(), size_t(small.bytesPerLine()) * 200);

    BandStretcher::Preview out;
    QVERIFY(stretcher.stretch(small, 0, 100, 90, out));
    const QImage held = out.result;
    const QImage heldBefore = held.copy();
    stretcher.prepare(QImage()); // the held block stays
    QCOMPARE(stretcher.keptBytes(), size_t(small.bytesPerLine()) * 200);
    stretcher.prepare(small);
    QVERIFY(stretcher.stretch(small, 0, 100, 90, out));
    QVERIFY(out.result.constBits() != held.constBits());
    QCOMPARE(held, heldBefore);
    out = {};
}

void TestBandStretch::rowsCopiedWhateverTheStride_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("padding"); // bytes after each row of the master beyond Qt's own
    QTest::addRow("rows back to back") << 23 << 40 << 0;
    QTest::addRow("rows apart") << 23 << 40 << 8;
    // Results of 8 MB and more get pages of their own.
    QTest::addRow("big result, rows back to back") << 2000 << 1700 << 0;
    QTest::addRow("big result, rows apart") << 2001 << 1700 << 4;
}

void TestBandStretch::rowsCopiedWhateverTheStride()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, padding);
    const QImage rgb = noisePicture(width, height, 21);
    const qsizetype stride = rgb.bytesPerLine() + padding;
    std::vector<uchar> pixels(size_t(stride) * size_t(height));
    for (int y = 0; y < height; ++y)
        std::copy_n(rgb.constScanLine(y), rgb.bytesPerLine(), pixels.data() + size_t(y) * size_t(stride));
    const QImage master(pixels.data(), width, height, stride, QImage::Format_RGB888);
    QCOMPARE(master, rgb);

    const int top = height / 4;
    const int bottom = height * 3 / 4;
    const int newRows = Quorrel::NewBandHeight(bottom - top, 90);
    BandStretcher stretcher;
    BandStretcher::Preview out;
    QVERIFY(stretcher.stretch(master, top, bottom, 90, out));
    const QImage first = out.result.copy();
    QCOMPARE(out.result.size(), QSize(width, height - (bottom - top) + newRows));
    QCOMPARE(rows(out.result, 0, top), rows(rgb, 0, top));
    QCOMPARE(rows(out.result, top + newRows, height - bottom), rows(rgb, bottom, height - bottom));
    QCOMPARE(rows(out.result, top, newRows),
        Platform::Resample(rows(rgb, top, bottom - top), width, newRows, Platform::rfBicubic));

    // Filled again in the same buffer, with the same bytes.
    const uchar* buffer = out.result.constBits();
    QVERIFY(stretcher.stretch(master, top, bottom, 90, out));
    QCOMPARE(out.result.constBits(), buffer);
    QCOMPARE(out.result, first);
}

QTEST_GUILESS_MAIN(TestBandStretch)
#include "tst_bandstretch.moc"
