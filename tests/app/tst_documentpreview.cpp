// SPDX-License-Identifier: MIT
// The document shows a large JPEG before its full decode: a DCT-reduced picture arrives
// first, then the picture itself; other files get none.
#include "BandDocument.h"

#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Quorrel::BandDocument;

namespace {

QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    const QString path = dir.filePath(name);
    QImageWriter writer(path);
    return writer.write(image) ? path : QString();
}

} // namespace

class TestDocumentPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void previewComesFirst_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("previewSize");
        QTest::addColumn<QSize>("expected"); // empty: no preview
        QTest::newRow("large JPEG: a quarter covers the views")
            << "large.jpg" << QSize(4000, 3000) << BandDocument::kDefaultPreviewSize << QSize(1000, 750);
        QTest::newRow("large JPEG, preview switched off")
            << "off.jpg" << QSize(4000, 3000) << QSize() << QSize();
        QTest::newRow("small JPEG: the full decode is the preview")
            << "small.jpg" << QSize(700, 500) << BandDocument::kDefaultPreviewSize << QSize();
        QTest::newRow("PNG") << "large.png" << QSize(2400, 1800) << BandDocument::kDefaultPreviewSize
                             << QSize();
    }
    void previewComesFirst()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QSize, previewSize);
        QFETCH(QSize, expected);
        const QString path = writePicture(m_dir, name, size);
        QVERIFY(!path.isEmpty());
        BandDocument document;
        document.setPreviewSize(previewSize);
        QStringList order;
        QImage preview;
        QSize fullSize;
        connect(&document, &BandDocument::previewLoaded, this,
            [&](const QString& file, const QImage& image, QSize full) {
                QCOMPARE(file, path);
                order << QStringLiteral("preview");
                preview = image;
                fullSize = full;
            });
        connect(&document, &BandDocument::loaded, this, [&] { order << QStringLiteral("loaded"); });
        QVERIFY(document.startOpen(path));
        QTRY_VERIFY(order.contains(QLatin1String("loaded")));
        if (expected.isEmpty()) {
            QCOMPARE(order, QStringList { QStringLiteral("loaded") });
            return;
        }
        QCOMPARE(order, (QStringList { QStringLiteral("preview"), QStringLiteral("loaded") }));
        QCOMPARE(preview.size(), expected);
        QCOMPARE(fullSize, size);
        QCOMPARE(document.master().size(), size);
    }

    void cancelledLoadShowsNoPreview()
    {
        const QString path = writePicture(m_dir, QStringLiteral("cancelled.jpg"), QSize(4000, 3000));
        BandDocument document;
        QSignalSpy previews(&document, &BandDocument::previewLoaded);
        QSignalSpy busy(&document, &BandDocument::busyChanged);
        Quorrel::DocumentJob* job = document.startOpen(path);
        QVERIFY(job);
        job->cancel();
        QTRY_VERIFY(!document.isBusy());
        QCOMPARE(previews.count(), 0);
        QCOMPARE(document.phase(), BandDocument::Phase::Empty);
    }
};

QTEST_GUILESS_MAIN(TestDocumentPreview)
#include "tst_documentpreview.moc"
