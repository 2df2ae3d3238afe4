// SPDX-License-Identifier: MIT
// Copying between bitmaps: clipping at both bitmaps' edges, and alpha left alone.
#include "IEBitmap.h"

#include <QTest>

using Platform::TIEBitmap;

namespace {

// Every pixel tells where it came from: red = x, green = y, blue = tag.
TIEBitmap tagged(int w, int h, int tag, Platform::TIEPixelFormat format = Platform::ie24RGB)
{
    TIEBitmap bitmap(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.Image().setPixel(x, y, qRgba(x, y, tag, 77));
    return bitmap;
}

} // namespace

class TestIEBitmap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyToExClips_data()
    {
        QTest::addColumn<QRect>("source"); // srcX, srcY, width, height
        QTest::addColumn<QPoint>("target"); // dstX, dstY
        QTest::addColumn<QRect>("written"); // the destination pixels that change
        // Source 10 x 8, destination 6 x 5.
        QTest::newRow("inside") << QRect(1, 1, 3, 2) << QPoint(2, 2) << QRect(2, 2, 3, 2);
        QTest::newRow("past the destination's right")
            << QRect(0, 0, 10, 1) << QPoint(3, 0) << QRect(3, 0, 3, 1);
        QTest::newRow("negative target") << QRect(0, 0, 4, 4) << QPoint(-2, -1) << QRect(0, 0, 2, 3);
        QTest::newRow("negative source") << QRect(-2, 0, 4, 2) << QPoint(0, 0) << QRect(2, 0, 2, 2);
        QTest::newRow("past the source's bottom") << QRect(0, 6, 2, 5) << QPoint(0, 0) << QRect(0, 0, 2, 2);
        QTest::newRow("wholly outside") << QRect(20, 20, 3, 3) << QPoint(0, 0) << QRect();
        QTest::newRow("zero rows") << QRect(0, 0, 5, 0) << QPoint(0, 0) << QRect();
    }
    void copyToExClips()
    {
        QFETCH(QRect, source);
        QFETCH(QPoint, target);
        QFETCH(QRect, written);
        const TIEBitmap src = tagged(10, 8, 1);
        TIEBitmap dst = tagged(6, 5, 2);
        src.CopyToEx(dst, source.x(), source.y(), target.x(), target.y(), source.width(), source.height());
        const QPoint shift = source.topLeft() - target;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const QRgb pixel = dst.Image().pixel(x, y);
                if (written.contains(x, y)) {
                    QCOMPARE(qBlue(pixel), 1);
                    QCOMPARE(QPoint(qRed(pixel), qGreen(pixel)), QPoint(x, y) + shift);
                } else {
                    QCOMPARE(QPoint(qRed(pixel), qGreen(pixel)), QPoint(x, y));
                    QCOMPARE(qBlue(pixel), 2);
                }
            }
        }
    }

    void copyKeepsTheDestinationsAlpha()
    {
        TIEBitmap src = tagged(4, 4, 1, Platform::ie32RGB);
        src.Image().fill(qRgba(10, 20, 30, 255));
        TIEBitmap dst(4, 4, Platform::ie32RGB);
        dst.Image().fill(qRgba(0, 0, 0, 40));
        src.CopyToEx(dst, 0, 0, 0, 0, 4, 4);
        QCOMPARE(dst.Image().pixel(2, 2), qRgba(10, 20, 30, 40));
    }

    void copyBetweenFormatsConverts()
    {
        TIEBitmap src(3, 3, Platform::ie32RGB);
        src.Image().fill(qRgba(200, 100, 50, 0));
        TIEBitmap dst(3, 3, Platform::ie24RGB);
        dst.Image().fill(Qt::black);
        src.CopyToEx(dst, 0, 0, 0, 0, 3, 3);
        QCOMPARE(dst.Image().pixel(1, 1), qRgb(200, 100, 50));
    }

    // 8- and 16-bit colour and grey stay as they came (nothing is lost on the way to a copy or a
    // save); palettes and packed pixels become the nearest of those forms.
    void readerFormats_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QImage::Format>("kept");
        QTest::addColumn<Platform::TIEPixelFormat>("expected");
        QTest::newRow("indexed grey") << QImage::Format_Indexed8 << QImage::Format_Grayscale8 << Platform::ie24RGB;
        QTest::newRow("indexed colour") << QImage::Format_Indexed8 << QImage::Format_RGB888 << Platform::ie24RGB;
        QTest::newRow("mono") << QImage::Format_Mono << QImage::Format_Grayscale8 << Platform::ie24RGB;
        QTest::newRow("rgb16") << QImage::Format_RGB16 << QImage::Format_RGB888 << Platform::ie24RGB;
        QTest::newRow("rgb32") << QImage::Format_RGB32 << QImage::Format_RGB32 << Platform::ie24RGB;
        QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied
                                       << QImage::Format_ARGB32_Premultiplied << Platform::ie32RGB;
        QTest::newRow("rgba64") << QImage::Format_RGBA64 << QImage::Format_RGBA64 << Platform::ie32RGB;
        QTest::newRow("rgbx64") << QImage::Format_RGBX64 << QImage::Format_RGBX64 << Platform::ie24RGB;
        QTest::newRow("grey 16") << QImage::Format_Grayscale16 << QImage::Format_Grayscale16 << Platform::ie24RGB;
    }
    void readerFormats()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QImage::Format, kept);
        QFETCH(Platform::TIEPixelFormat, expected);
        QImage image(4, 4, format);
        const bool colour = QByteArray(QTest::currentDataTag()).contains("colour");
        if (image.depth() <= 8)
            image.setColorTable({ qRgb(0, 0, 0), colour ? qRgb(255, 0, 0) : qRgb(255, 255, 255) });
        image.fill(0);
        const TIEBitmap bitmap(image);
        QCOMPARE(bitmap.Image().format(), kept);
        QCOMPARE(bitmap.PixelFormat(), expected);
    }

    // A deep picture copied into an allocated bitmap keeps the target's alpha.
    void copyIntoDeepTargetKeepsItsAlpha()
    {
        QImage deep(2, 1, QImage::Format_RGBA64);
        deep.fill(QColor(0, 0, 0, 0));
        deep.setPixelColor(0, 0, QColor(0, 0, 0, 128));
        TIEBitmap target(deep);
        TIEBitmap red(2, 1);
        red.Fill(qRgb(255, 0, 0));
        red.CopyToEx(target, 0, 0, 0, 0, 2, 1);
        QCOMPARE(target.Image().pixelColor(0, 0).red(), 255);
        QCOMPARE(target.Image().pixelColor(0, 0).alpha(), 128);
        QCOMPARE(target.Image().pixelColor(1, 0).alpha(), 0);
    }
};

QTEST_GUILESS_MAIN(TestIEBitmap)
#include "tst_iebitmap.moc"
