// SPDX-License-Identifier: MIT
// The About box: caption lines, layout with and without history, the enlarged logo, closing.
#include "DialogDriver.h"
#include "Korvex.About.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.Prompts.h"
#include "Korvex.VCL.Helpers.h"
#include "Application.h"

#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace Korvex;

namespace {

// The main window's caption as the program makes it, with a picture loaded.
const QString Caption = QStringLiteral("Quorrel v1.03 band stretcher \u00a9 2023,2024 Korvex - Tower.png");

// Whether every printable ASCII character has the same advance in font.
bool glyphWidthsAgree(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char('x'));
    for (char c = 0x20; c < 0x7F; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) != width)
            return false;
    return true;
}

// A font configuration of the suite's own, from the DejaVu fonts alone (scripts/deps.sh),
// in which no font has a spacing value, as fontconfig leaves it for Noto Sans Mono: Qt then
// takes every font, the fixed-width ones too, for proportional. "Consolas" is DejaVu Sans Mono
// and "monospace" the proportional DejaVu Sans, so the flag leads to the wrong font and only
// measuring finds the right one.
bool hideFontSpacing(const QTemporaryDir& dir)
{
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>%1</cachedir>
  <match target="scan"><edit name="spacing" mode="delete_all"/></match>
  <match target="pattern">
    <test name="family"><string>Consolas</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans Mono</string></edit>
  </match>
  <match target="pattern">
    <test name="family"><string>monospace</string></test>
    <edit name="family" mode="assign" binding="strong"><string>DejaVu Sans</string></edit>
  </match>
</fontconfig>
)").arg(dir.filePath(QStringLiteral("cache"))).toUtf8());
    config.close();
    return qputenv("FONTCONFIG_FILE", config.fileName().toLocal8Bit());
}

QString historyOf(int lines, int width = 20)
{
    QStringList all;
    for (int i = 1; i <= lines; ++i)
        all << QStringLiteral("   v1.%1 ").arg(i, 2, 10, QLatin1Char('0')) + QString(width, QLatin1Char('x'));
    return all.join(QStringLiteral("\r\n"));
}

QStringList labelTexts(const TAboutForm& box)
{
    QStringList texts;
    for (const QLabel* label : box.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { KorvexLogoPath = QStringLiteral(QUORREL_LOGO); }

    void captionLines_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("copyright and file")
            << "Tool (C) Maker - Tower.png" << QStringList({ "Tool ", "\u00a9 Maker" });
        QTest::newRow("plain") << "Quorrel v1.03" << QStringList({ "Quorrel v1.03" });
        QTest::newRow("file only") << "Quorrel - a - b" << QStringList({ "Quorrel" });
        QTest::newRow("own line breaks") << "One\r\nTwo  " << QStringList({ "One", "Two" });
        QTest::newRow("sign given") << "Tool \u00a9 2024" << QStringList({ "Tool ", "\u00a9 2024" });
        QTest::newRow("the program's caption")
            << Caption << QStringList({ "Quorrel v1.03 band stretcher ", "\u00a9 2023,2024 Korvex" });
    }
    void captionLines()
    {
        QFETCH(QString, caption);
        QTEST(AboutCaptionLines(caption), "lines");
    }

    // The fixture holds: Qt takes the history's font for proportional, and the box still
    // chose one whose glyphs all have one width.
    void historyFontIsMeasuredFixedWidth()
    {
        TAboutForm box(historyOf(3), Caption);
        QVERIFY2(!QFontInfo(box.U->font()).fixedPitch(), "fontconfig still reports a spacing value");
        QVERIFY2(glyphWidthsAgree(box.U->font()), qPrintable(QFontInfo(box.U->font()).family()));
    }

    void boxFormOperations()
    {
        TAboutForm box(QString(), Caption);
        int ran = 0;
        QAction* key = box.RegisterHotKey(quint16(0x71), Qt::NoModifier, [&ran](QObject*) { ++ran; });
        QCOMPARE(key->property("ShortCut").toInt(), 0x71);
        const QList<QAction*> keys
            = box.RegisterHotKeys(std::vector<quint32> { 'A', 'B' }, Qt::ShiftModifier, [](QObject*) {});
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[1]->property("ShortCut").toInt(), 0x2000 + 'B');
        QCOMPARE(TFormHelper::HotKeys(&box).size(), 3);
        key->trigger();
        QCOMPARE(ran, 1);
        box.ClearHotKeys();
        QVERIFY(TFormHelper::HotKeys(&box).isEmpty());
        // The box has no window handle of its own: nothing is queued for it.
        QVERIFY(!box.PostMessage(Platform::WM_APP, 0, 0));
    }

    void logoAndCaptionBesideIt()
    {
        TAboutForm box(historyOf(3), Caption);
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QCOMPARE(box.SZ, QSize(256, 144));
        QCOMPARE(box.IMG->geometry(), QRect(16, 16, 256, 144));
        QCOMPARE(box.BMP->Width(), 640);
        QCOMPARE(box.BMP->Height(), 359);
        QCOMPARE(labelTexts(box), QStringList({ "Quorrel v1.03 band stretcher ", "\u00a9 2023,2024 Korvex" }));
        const QList<QLabel*> labels = box.findChildren<QLabel*>();
        QCOMPARE(labels[0]->pos(), QPoint(288, 16));
        QCOMPARE(labels[1]->pos(), QPoint(288, 16 + labels[0]->height() + 8));
        QVERIFY(labels[0]->font() != box.U->font());
        QVERIFY2(glyphWidthsAgree(box.U->font()), qPrintable(QFontInfo(box.U->font()).family()));
        QCOMPARE(box.B->text(), QStringLiteral("Close"));
        QCOMPARE(box.B->size(), QSize(75, 25));
        QVERIFY(box.B->isDefault());
        QCOMPARE(box.size(), QSize(box.W + 16, box.H + 16));
    }

    void historyBoxSizes_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::newRow("the program's history") << 10 << 40;
        QTest::newRow("more than fits") << 60 << 10;
        QTest::newRow("a long line") << 2 << 150;
    }
    void historyBoxSizes()
    {
        QFETCH(int, lines);
        QFETCH(int, width);
        const QString history = historyOf(lines, width);
        TAboutForm box(history + QStringLiteral("\r\n  \r\n"), QStringLiteral("Quorrel v1.03"));
        const QFontMetrics canvas(box.U->font());
        const int sb = ScrollBarWidth();
        int widest = 0;
        for (const QString& line : history.split(QStringLiteral("\r\n")))
            widest = std::max(widest, canvas.horizontalAdvance(line + QLatin1Char('*')));
        // One caption line, above the logo's bottom: the box starts right of the logo.
        QCOMPARE(box.U->pos(), QPoint(288, 16 + box.findChild<QLabel*>()->height() + 8));
        QCOMPARE(box.U->width(), std::max(288 - 288, widest + sb));
        QCOMPARE(box.U->height(), std::min(canvas.height() * (lines + 1) + sb, 384));
        QCOMPARE(
            box.U->toPlainText(), QString(history).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QVERIFY(box.U->isReadOnly());
        // The button on the right edge of the history box, 16 below it.
        QCOMPARE(box.B->geometry().right() + 1, box.U->geometry().right() + 1);
        QCOMPARE(box.B->y(), box.U->y() + box.U->height() + 16);
        QCOMPARE(box.width(), box.U->x() + box.U->width() + 16);
        QCOMPARE(box.height(), std::max(16 + 144, box.B->y() + 25) + 16);
        if (lines == 60) {
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QVERIFY(box.U->verticalScrollBar()->maximum() > 0);
        }
    }

    void captionLinesBelowTheLogoPutTheHistoryUnderIt()
    {
        const QString caption = QStringLiteral("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh");
        TAboutForm box(historyOf(2), caption);
        QVERIFY(box.IMG->y() + box.IMG->height() < box.U->y());
        QCOMPARE(box.U->x(), 16);
        // It spans at least from under the logo to where the caption lines begin.
        QVERIFY(box.U->width() >= 288 - 16);
    }

    void noHistoryNoTextBox_data()
    {
        QTest::addColumn<QString>("history");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral(" \r\n\t ");
    }
    void noHistoryNoTextBox()
    {
        QFETCH(QString, history);
        TAboutForm box(history, Caption);
        QVERIFY(!box.U);
        QVERIFY(!box.findChild<QPlainTextEdit*>());
        const QList<QLabel*> labels = box.findChildren<QLabel*>();
        QCOMPARE(box.B->y(), labels.last()->y() + labels.last()->height() + 8 + 16);
        QCOMPARE(box.B->x() + 75, box.W);
        QCOMPARE(box.height(), std::max(160, box.B->y() + 25) + 16);
    }

    void logoClickEnlargesAndAClickHidesIt()
    {
        TAboutForm box(historyOf(4), Caption);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(!box.I2);
        QTest::mouseClick(box.IMG, Qt::LeftButton);
        QVERIFY(box.I2);
        QVERIFY(box.I2->isVisible());
        QCOMPARE(box.I2->geometry(),
            QRect(QPoint(16, 16), QPoint(box.B->geometry().right(), box.U->geometry().bottom())));
        TImageEnView* zoomed = box.I2;
        QTest::mouseClick(zoomed, Qt::LeftButton);
        QVERIFY(!zoomed->isVisible());
        QVERIFY(box.B->hasFocus() || QApplication::focusWidget() == box.B || !box.isActiveWindow());
        QTest::mouseClick(box.IMG, Qt::LeftButton);
        QCOMPARE(box.I2, zoomed); // made once, reused
        QVERIFY(zoomed->isVisible());
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("button") << "button";
        QTest::newRow("close box") << "close";
    }
    void closing()
    {
        QFETCH(QString, how);
        TAboutForm box(historyOf(2), Caption);
        whenModalShows<TAboutForm>([how](TAboutForm* shown) {
            if (how == QLatin1String("Escape"))
                QTest::keyClick(shown, Qt::Key_Escape);
            else if (how == QLatin1String("Enter"))
                QTest::keyClick(shown, Qt::Key_Return);
            else if (how == QLatin1String("button"))
                QTest::mouseClick(shown->B, Qt::LeftButton);
            else
                shown->close();
        });
        QCOMPARE(box.ShowModal(), mrClose);
    }

    void showAboutUsesTheMainFormsCaption()
    {
        ApplicationMainForm()->setWindowTitle(Caption);
        QStringList seen;
        whenModalShows<TAboutForm>([&seen](TAboutForm* shown) {
            seen = labelTexts(*shown);
            const QRect area = shown->screen()->availableGeometry();
            QCOMPARE(shown->frameGeometry().center().x() / 2, area.center().x() / 2);
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        ShowAbout(historyOf(2));
        QCOMPARE(seen, QStringList({ "Quorrel v1.03 band stretcher ", "\u00a9 2023,2024 Korvex" }));
        QVERIFY(!QApplication::activeModalWidget());
    }
};

int main(int argc, char** argv)
{
    const QTemporaryDir fonts;
    if (!hideFontSpacing(fonts))
        return 1;
    return runSuiteWithMainForm<TestAbout>(argc, argv);
}

#include "tst_about.moc"
