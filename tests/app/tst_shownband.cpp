// SPDX-License-Identifier: MIT
// The Selection and Final views of a picture larger than they are: what they show after a
// band command matches a view of the full-size pictures, showing makes no full-size result,
// and saving, copying and committing get the full-size result all the same.
#include "BandStretch.h"
#include "Korvex.CommandLine.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Main.h"
#include "Menus.h"
#include "System.h"
#include "TestPictures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdint>

using Platform::TRect;
using TestPictures::largestChannelDifference;

namespace {

using FormPtr = std::unique_ptr<TMainForm, Platform::TForm::Deleter>;

enum class Content { Photo, Stripes, Transparent, Grey };

// Deterministic pictures: a photograph's smooth gradients with fine noise; one-pixel stripes
// across and down, the hardest case for a bicubic band (its overshoot is clipped); a
// picture with transparent parts; an 8-bit grey one.
QImage picture(Content content, int width, int height)
{
    const QImage::Format format = content == Content::Transparent ? QImage::Format_ARGB32
        : content == Content::Grey                                 ? QImage::Format_Grayscale8
                                                                   : QImage::Format_RGB888;
    QImage image(width, height, format);
    uint32_t state = 2024;
    auto noise = [&state] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 28);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int r = x * 239 / width + noise();
            const int g = y * 239 / height + noise();
            const int b = ((x + y) * 127 / (width + height) + 64) & 0xFF;
            switch (content) {
            case Content::Photo:
                image.setPixel(x, y, qRgb(r, g, b));
                break;
            case Content::Stripes: {
                const bool dark = x < width / 2 ? (y % 2 == 0) : (x % 2 == 0);
                image.setPixel(x, y, dark ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
                break;
            }
            case Content::Transparent:
                image.setPixel(x, y, qRgba(r, g, b, (x / 40 + y / 40) % 2 ? 255 : 0));
                break;
            case Content::Grey:
                image.setPixel(x, y, qRgb(g, g, g));
                break;
            }
        }
    }
    return image;
}

// The full-size result of the band [top, bottom) at scale, made apart from the window.
QImage stretched(const QImage& master, int top, int bottom, int scale)
{
    Quorrel::BandStretcher stretcher;
    Quorrel::BandStretcher::Preview preview;
    if (!stretcher.stretch(master, top, bottom, scale, preview))
        return {};
    return preview.result.copy();
}

} // namespace

class TestShownBand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    FormPtr openedForm(const QImage& image, const QString& name)
    {
        const QString file = m_dir.filePath(name);
        if (!image.save(file, "PNG"))
            return nullptr;
        FormPtr form = Platform::MakeForm<TMainForm>();
        form->resize(900, 600);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()) || !form->Document->open(file).succeeded())
            return nullptr;
        return form;
    }

    // Drags a band as the user does, then Taller: the views show the band it gives.
    static void chooseBandAndClickTaller(TMainForm& form, int top, int bottom)
    {
        Korvex::TImageEnViewHelper::SetSel(*form.Master, TRect { 0, top, 1, bottom });
        form.MasterSelectionChange();
        QTest::mouseClick(form.Taller, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        char name[] = "quorrel";
        char* argv[] = { name, nullptr };
        Platform::SetProcessArguments(1, argv);
        Korvex::InitCommandLine();
    }

    void viewsShowAReductionOfTheFullSizePictures_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("photograph, squashed") << int(Content::Photo) << QSize(1800, 1200) << 60 << 2;
        QTest::newRow("photograph, stretched") << int(Content::Photo) << QSize(1800, 1200) << 250 << 2;
        QTest::newRow("tall photograph") << int(Content::Photo) << QSize(700, 2400) << 90 << 2;
        QTest::newRow("wide strip") << int(Content::Photo) << QSize(4000, 90) << 150 << 2;
        // Alpha jumps from 0 to 255 at every square's edge: its clipped overshoot there, as for
        // the stripes below, reaches a few levels more.
        QTest::newRow("transparent parts") << int(Content::Transparent) << QSize(1600, 1000) << 120 << 4;
        QTest::newRow("grey") << int(Content::Grey) << QSize(1600, 1000) << 80 << 2;
        // Clipped overshoot at every row of the stripes reaches a few levels more.
        QTest::newRow("one-pixel stripes") << int(Content::Stripes) << QSize(1600, 1000) << 137 << 8;
    }
    void viewsShowAReductionOfTheFullSizePictures()
    {
        QFETCH(int, content);
        QFETCH(QSize, size);
        QFETCH(int, scale);
        QFETCH(int, tolerance);
        FormPtr form = openedForm(picture(Content(content), size.width(), size.height()), QStringLiteral("Shown.png"));
        QVERIFY(form);
        form->Scale->setValue(scale);
        const int top = size.height() / 5;
        const int bottom = size.height() * 3 / 5;
        chooseBandAndClickTaller(*form, top, bottom);
        QCOMPARE(form->Document->band(), (TRect { 0, top - 1, size.width(), bottom }));

        const QImage shownBand = form->Selection->grab().toImage();
        const QImage shownResult = form->Final->grab().toImage();
        // Shown without making the full-size pictures.
        QVERIFY(!form->Document->isResultMade());

        // The same views showing the full-size pictures themselves.
        form->Selection->Assign(form->Document->waitForBandPicture());
        form->Final->Assign(form->Document->waitForResult());
        QVERIFY(form->Document->isResultMade());
        const int bandDifference = largestChannelDifference(shownBand, form->Selection->grab().toImage());
        QVERIFY2(bandDifference <= tolerance, qPrintable(QString::number(bandDifference)));
        const int resultDifference = largestChannelDifference(shownResult, form->Final->grab().toImage());
        QVERIFY2(resultDifference <= tolerance, qPrintable(QString::number(resultDifference)));
    }

    // Once the band rests, its full-size result is made behind the views, which then show
    // exactly its reduction, even where the quick copy differed.
    void restingBandShowsTheExactReduction()
    {
        FormPtr form = openedForm(picture(Content::Stripes, 1600, 1000), QStringLiteral("Stripes.png"));
        QVERIFY(form);
        QSignalSpy made(form->Document, &Quorrel::BandDocument::resultMade);
        chooseBandAndClickTaller(*form, 200, 600);
        QVERIFY(!form->Document->isResultMade());
        QVERIFY(made.wait());
        QVERIFY(form->Document->isResultMade());
        const QImage shown = form->Final->grab().toImage();
        form->Final->Assign(form->Document->waitForResult());
        QCOMPARE(largestChannelDifference(shown, form->Final->grab().toImage()), 0);
    }

    void saveCopyAndCommitGetTheFullSizeResult()
    {
        const QImage source = picture(Content::Photo, 1500, 1000);
        FormPtr form = openedForm(source, QStringLiteral("Full.png"));
        QVERIFY(form);
        chooseBandAndClickTaller(*form, 300, 700);
        const QImage expected = stretched(form->Document->master(), 299, 700, form->Scale->value());
        QVERIFY(!expected.isNull());
        QVERIFY(!form->Document->isResultMade());
        QCOMPARE(form->Final->PictureSize(), expected.size());

        const QString saved = m_dir.filePath(QStringLiteral("Full-stretched.png"));
        QVERIFY(form->Save(saved).succeeded());
        QCOMPARE(QImage(saved).convertToFormat(QImage::Format_RGB888), expected);

        Platform::SetPopupComponent(form->FinalPopupMenu, form->Final);
        form->MenuItem1->trigger();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data && data->hasImage());
        QCOMPARE(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB888), expected);

        form->CommitItemClick();
        QCOMPARE(form->Document->master(), expected);
    }
};

QTEST_MAIN(TestShownBand)
#include "tst_shownband.moc"
