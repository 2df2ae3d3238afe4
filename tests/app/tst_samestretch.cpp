// SPDX-License-Identifier: MIT
// One stretch, three ways out: the window's save, the clipboard's PNG and the batch mode give
// the same samples, and each keeps the picture's transparency and depth.
#include "Common.h"
#include "Korvex.CommandLine.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.Prompts.h"
#include "Korvex.VCL.Helpers.h"
#include "Main.h"
#include "Menus.h"
#include "System.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using Korvex::TImageEnViewHelper::SetSel;
using Platform::TRect;

namespace {

using FormPtr = std::unique_ptr<TMainForm, Platform::TForm::Deleter>;

constexpr int kWidth = 48;
constexpr int kHeight = 40;
constexpr int kTop = 8;
constexpr int kBottom = 29;
constexpr int kScale = 90;

// Every sample differs from its neighbours, in every channel; 16-bit samples have low bytes
// of their own.
QImage makePicture(QImage::Format format)
{
    QImage image(kWidth, kHeight, format);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int v = (x * 1361 + y * 2749) % 65536;
            // The left third is fully transparent over a red that must never show.
            const int alpha = x < kWidth / 3 ? 0 : (x * 4099 + y * 877) % 65536;
            QColor colour = x < kWidth / 3 ? QColor::fromRgba64(65535, 0, 0, 0)
                                           : QColor::fromRgba64(quint16(v), quint16(65535 - v),
                                               quint16((v * 7) % 65536), quint16(alpha | 0x8000));
            image.setPixelColor(x, y, colour);
        }
    return image;
}

QImage readBack(const QByteArray& bytes)
{
    return QImage::fromData(bytes, "PNG");
}

QByteArray fileBytes(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSameStretch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    FormPtr createForm(const QString& picture)
    {
        QSettings(INI().FileName(), QSettings::NativeFormat).clear();
        const QByteArray name = picture.toUtf8();
        const char* argv[] = { "quorrel", name.constData() };
        Platform::SetProcessArguments(2, argv);
        Korvex::InitCommandLine();
        FormPtr form = Platform::MakeForm<TMainForm>();
        if (!QTest::qWaitFor([&] { return !form->Document->isBusy(); }))
            QTest::qFail("the picture was still loading", __FILE__, __LINE__);
        return form;
    }

private Q_SLOTS:
    void initTestCase() { Korvex::AutoReply = false; }

    void windowClipboardAndBatchAgree_data()
    {
        // What Qt's own PNG reader makes of a file of that layout.
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QImage::Format>("read");
        QTest::newRow("8-bit RGB") << QImage::Format_RGB888 << QImage::Format_RGB32;
        QTest::newRow("8-bit RGBA") << QImage::Format_RGBA8888 << QImage::Format_ARGB32;
        QTest::newRow("16-bit RGB") << QImage::Format_RGBX64 << QImage::Format_RGBX64;
        QTest::newRow("16-bit RGBA") << QImage::Format_RGBA64 << QImage::Format_RGBA64;
        QTest::newRow("grey 8") << QImage::Format_Grayscale8 << QImage::Format_Grayscale8;
        QTest::newRow("grey 16") << QImage::Format_Grayscale16 << QImage::Format_Grayscale16;
    }
    void windowClipboardAndBatchAgree()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QImage::Format, read);
        const QString folder = m_dir.filePath(QString::number(int(format)));
        QVERIFY(QDir().mkpath(folder));
        const QString picture = folder + QStringLiteral("/Picture.png");
        const QImage original = makePicture(format);
        QVERIFY(original.save(picture, "PNG"));

        FormPtr form = createForm(picture);
        SetSel(*form->Master, TRect { 0, kTop, kWidth, kBottom });
        form->MasterSelectionChange();
        form->Scale->setValue(kScale);
        QVERIFY(form->Edited());
        form->SaveItem->trigger();
        const QImage saved = readBack(fileBytes(folder + QStringLiteral("/Final.PNG")));
        QVERIFY(!saved.isNull());

        Platform::SetPopupComponent(form->FinalPopupMenu, form->Final);
        form->MenuItem1->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data);
        const QImage copied = readBack(data->data(QStringLiteral("image/png")));

        QProcess batch;
        const QString out = folder + QStringLiteral("/batch.png");
        batch.start(QStringLiteral(QUORREL_EXE),
            { QStringLiteral("--band"), QStringLiteral("%1:%2").arg(kTop).arg(kBottom), QStringLiteral("--scale"),
                QString::number(kScale), QStringLiteral("--output"), out, picture });
        QVERIFY(batch.waitForFinished(30000));
        QCOMPARE(batch.exitCode(), 0);
        const QImage batched = readBack(fileBytes(out));

        // Read back by Qt's own PNG reader: the files keep the picture's layout.
        const int expectedHeight = kHeight - (kBottom - kTop) + qRound((kBottom - kTop) * kScale / 100.0);
        QCOMPARE(saved.size(), QSize(kWidth, expectedHeight));
        QCOMPARE(readBack(fileBytes(picture)).format(), read);
        QCOMPARE(saved.format(), read);
        const QImage::Format common = QImage::Format_RGBA64;
        QCOMPARE(copied.convertToFormat(common), saved.convertToFormat(common));
        QCOMPARE(batched.convertToFormat(common), saved.convertToFormat(common));
        // The rows above the band are the picture's own; the transparent part stays clear.
        QCOMPARE(saved.convertToFormat(common).copy(0, 0, kWidth, kTop),
            original.convertToFormat(common).copy(0, 0, kWidth, kTop));
        if (original.hasAlphaChannel())
            for (int y = 0; y < saved.height(); ++y)
                QCOMPARE(saved.pixelColor(kWidth / 3 - 1, y).alpha(), 0);
    }
};

QTEST_MAIN(TestSameStretch)
#include "tst_samestretch.moc"
