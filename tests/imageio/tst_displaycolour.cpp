// SPDX-License-Identifier: MIT
// A picture with a colour profile is shown converted to the screen's colours (sRGB here, the
// offscreen screen having none): what the view paints matches lcms2's own conversion, while
// the bitmap, which saves and the clipboard take, keeps the file's values.
#include "CodecRead.h"
#include "IccProfiles.h"
#include "ImageEnView.h"
#include "PictureColour.h"
#include "TestPictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QTest>

#include <lcms2.h>

namespace {

QByteArray displayP3()
{
    return IccProfiles::rgbProfile(IccProfiles::kDisplayP3);
}

QByteArray adobeRgbLike()
{
    return IccProfiles::rgbProfile({ { 0.640, 0.330, 1.0 }, { 0.210, 0.710, 1.0 }, { 0.150, 0.060, 1.0 } });
}

const QList<QRgb> kPatches { qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(200, 120, 40),
    qRgb(30, 180, 170), qRgb(128, 128, 128), qRgb(250, 240, 10), qRgb(90, 20, 140) };
constexpr int kPatch = 16;

// The patches side by side, as a PNG carrying the profile (written by Qt's PNG writer).
QByteArray patchesPng(const QByteArray& icc)
{
    QImage image(kPatch * int(kPatches.size()), kPatch, QImage::Format_RGB32);
    for (int i = 0; i < kPatches.size(); ++i)
        for (int y = 0; y < kPatch; ++y)
            for (int x = 0; x < kPatch; ++x)
                image.setPixel(i * kPatch + x, y, kPatches[i]);
    if (!icc.isEmpty())
        image.setColorSpace(QColorSpace::fromIccProfile(icc));
    return TestPictures::pngBytes(image);
}

// lcms2's conversion of one colour from the profile to sRGB.
QRgb lcmsToSrgb(const QByteArray& icc, QRgb colour)
{
    cmsHPROFILE in = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE out = cmsCreate_sRGBProfile();
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    const uint8_t rgb[3] = { uint8_t(qRed(colour)), uint8_t(qGreen(colour)), uint8_t(qBlue(colour)) };
    uint8_t result[3] = {};
    cmsDoTransform(t, rgb, result, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    return qRgb(result[0], result[1], result[2]);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
}

} // namespace

class TestDisplayColour : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shownInScreenColours_data()
    {
        QTest::addColumn<QByteArray>("icc");
        QTest::newRow("display-p3") << displayP3();
        QTest::newRow("wide-gamut-rgb") << adobeRgbLike();
        QTest::newRow("no-profile") << QByteArray();
    }

    void shownInScreenColours()
    {
        QFETCH(QByteArray, icc);
        QByteArray png = patchesPng(icc);
        QBuffer device(&png);
        device.open(QIODevice::ReadOnly);
        const Platform::TDecoded decoded = Platform::DecodePicture(&device, 0);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.info.icc, icc);

        Platform::TImageEnView view;
        view.resize(decoded.image.size());
        view.Assign(decoded.image);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), decoded.image.size());
        for (int i = 0; i < kPatches.size(); ++i) {
            const QPoint centre(i * kPatch + kPatch / 2, kPatch / 2);
            const QRgb expected = icc.isEmpty() ? kPatches[i] : lcmsToSrgb(icc, kPatches[i]);
            QVERIFY2(channelDistance(shown.pixel(centre), expected) <= 2,
                qPrintable(QStringLiteral("patch %1: shown %2, expected %3").arg(i).arg(shown.pixel(centre), 8, 16).arg(expected, 8, 16)));
            // The bitmap itself keeps the file's values.
            QCOMPARE(view.IEBitmap().Image().pixel(centre) | 0xFF000000u, kPatches[i]);
        }
    }

    void alphaAndLayoutsKept_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("argb32") << int(QImage::Format_ARGB32);
        QTest::newRow("argb32-premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("rgba8888") << int(QImage::Format_RGBA8888);
        QTest::newRow("rgb888") << int(QImage::Format_RGB888);
    }

    void alphaAndLayoutsKept()
    {
        QFETCH(int, format);
        QImage image(4, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(255, 0, 0, 255));
        image.setPixel(1, 0, qRgba(255, 0, 0, 128));
        image.setPixel(2, 0, qRgba(0, 0, 255, 0));
        image.setPixel(3, 0, qRgba(128, 128, 128, 255));
        image = image.convertToFormat(QImage::Format(format));
        image.setColorSpace(QColorSpace::fromIccProfile(displayP3()));
        const QImage shown = Platform::ToScreenColours(image).convertToFormat(QImage::Format_ARGB32);
        const QRgb red = lcmsToSrgb(displayP3(), qRgb(255, 0, 0));
        QVERIFY(channelDistance(shown.pixel(0, 0), red) <= 2);
        if (image.hasAlphaChannel()) {
            QCOMPARE(qAlpha(shown.pixel(1, 0)), 128);
            QVERIFY(channelDistance(shown.pixel(1, 0), red) <= 2);
            QCOMPARE(qAlpha(shown.pixel(2, 0)), 0);
        }
        QVERIFY(channelDistance(shown.pixel(3, 0), lcmsToSrgb(displayP3(), qRgb(128, 128, 128))) <= 2);
    }

    void pictureWithoutProfileShowsItsValues()
    {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(qRgb(10, 200, 30));
        const QImage shown = Platform::ToScreenColours(image);
        QCOMPARE(shown.pixel(0, 0), image.pixel(0, 0));
    }
};

QTEST_MAIN(TestDisplayColour)
#include "tst_displaycolour.moc"
