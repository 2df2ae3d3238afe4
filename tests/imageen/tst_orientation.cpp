// SPDX-License-Identifier: MIT
// The orientation of EXIF blocks (both byte orders, damaged ones) and of XMP packets, and the
// turning of pictures for each of the eight orientations against their definition.
#include "CodecMetadata.h"
#include "Orientation.h"
#include "TestPictures.h"

#include <QTest>

namespace {

// An EXIF block of one IFD holding the orientation tag (and a tag before it).
QByteArray exifBlock(bool bigEndian, quint16 orientation, quint16 type = 3)
{
    const auto u16 = [&](quint16 v) {
        return bigEndian ? QByteArray(1, char(v >> 8)) + char(v & 0xFF) : QByteArray(1, char(v & 0xFF)) + char(v >> 8);
    };
    const auto u32 = [&](quint32 v) { return bigEndian ? u16(quint16(v >> 16)) + u16(quint16(v)) : u16(quint16(v)) + u16(quint16(v >> 16)); };
    QByteArray block = bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    block += u32(8) + u16(2);
    block += u16(0x010F) + u16(2) + u32(4) + QByteArray("Cam\0", 4); // Make
    block += u16(0x0112) + u16(type) + u32(1) + u16(orientation) + u16(0);
    return block + u32(0);
}

QByteArray xmpWith(const QByteArray& description)
{
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
        + description + "</rdf:RDF></x:xmpmeta>";
}

} // namespace

class TestOrientation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exifOrientation_data()
    {
        QTest::addColumn<QByteArray>("exif");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("present");
        for (const int o : { 1, 3, 6, 8 }) {
            QTest::addRow("little-%d", o) << exifBlock(false, quint16(o)) << o << true;
            QTest::addRow("big-%d", o) << exifBlock(true, quint16(o)) << o << true;
        }
        QTest::newRow("exif-prefix") << QByteArray("Exif\0\0", 6) + exifBlock(false, 5) << 5 << true;
        QTest::newRow("out-of-range") << exifBlock(false, 9) << 1 << true;
        QTest::newRow("wrong-type") << exifBlock(false, 6, 4) << 1 << false;
        QTest::newRow("cut-short") << exifBlock(false, 6).left(20) << 1 << false;
        QTest::newRow("not-tiff") << QByteArray("garbage that is no EXIF") << 1 << false;
        QTest::newRow("empty") << QByteArray() << 1 << false;
    }

    void exifOrientation()
    {
        QFETCH(QByteArray, exif);
        QFETCH(int, orientation);
        QFETCH(bool, present);
        QCOMPARE(Platform::ExifOrientation(exif), orientation);
        QCOMPARE(Platform::ExifHasOrientation(exif), present);
    }

    void xmpOrientation_data()
    {
        QTest::addColumn<QByteArray>("xmp");
        QTest::addColumn<int>("orientation");
        QTest::newRow("attribute") << xmpWith("tiff:Orientation=\"6\"/>") << 6;
        QTest::newRow("element") << xmpWith("><tiff:Orientation>8</tiff:Orientation></rdf:Description>") << 8;
        QTest::newRow("none") << xmpWith("/>") << 1;
        QTest::newRow("out-of-range") << xmpWith("tiff:Orientation=\"12\"/>") << 1;
        QTest::newRow("not-xml") << QByteArray("<x:xmpmeta tiff:Orientation=\"6\" <<<") << 1;
    }

    void xmpOrientation()
    {
        QFETCH(QByteArray, xmp);
        QFETCH(int, orientation);
        QCOMPARE(Platform::XmpOrientation(xmp), orientation);
    }

    void exifWinsOverXmp()
    {
        Platform::TPictureInfo info;
        info.xmp = xmpWith("tiff:Orientation=\"8\"/>");
        QCOMPARE(Platform::StoredOrientation(info), 8);
        info.exif = exifBlock(false, 3);
        QCOMPARE(Platform::StoredOrientation(info), 3);
    }

    void savingResetsTheOrientation()
    {
        Platform::TPictureInfo info;
        info.exif = exifBlock(true, 6);
        info.xmp = xmpWith("tiff:Orientation=\"6\"/>");
        const Platform::TPictureInfo saving = Platform::MetadataForSaving(info);
        QCOMPARE(Platform::ExifOrientation(saving.exif), 1);
        QCOMPARE(Platform::XmpOrientation(saving.xmp), 1);
        QVERIFY(saving.exif.contains("Cam"));
    }

    void orientTurnsAsDefined_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("%d", o) << o;
    }

    void orientTurnsAsDefined()
    {
        QFETCH(int, orientation);
        const int w = 5, h = 3;
        QImage stored(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                stored.setPixel(x, y, qRgb(x * 50, y * 100, 7));
        const QImage upright = Platform::Orient(stored, orientation);
        QCOMPARE(upright.size(), orientation >= 5 ? QSize(h, w) : QSize(w, h));
        const QImage expected = TestPictures::orientedAsDefined(stored, orientation);
        for (int y = 0; y < upright.height(); ++y)
            for (int x = 0; x < upright.width(); ++x)
                QCOMPARE(upright.pixel(x, y), expected.pixel(x, y));
    }
};

QTEST_GUILESS_MAIN(TestOrientation)
#include "tst_orientation.moc"
