// SPDX-License-Identifier: MIT
// Window places per screen configuration, on a desktop of two monitors side by side: a
// 1920 x 1080 one at density 96 and a 1280 x 1024 one at density 192 (pixel ratio 2).
#include "Korvex.FormPos.h"
#include "Korvex.IniFiles.h"
#include "Application.h"
#include "Forms.h"

#include <QDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

class TestFormPos : public QObject
{
    Q_OBJECT

    static std::unique_ptr<QWidget> window(const char* name)
    {
        auto form = std::make_unique<QWidget>();
        form->setObjectName(QLatin1String(name));
        form->setMinimumSize(200, 150);
        form->resize(400, 300);
        return form;
    }

private Q_SLOTS:
    void desktopIsBothMonitorsInDevicePixels()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(Korvex::ScreenSizeStr(), QStringLiteral("3200x1080"));
        QCOMPARE(Korvex::ScreenConfigSection(), QStringLiteral("CONFIG.3200x1080"));
        Korvex::ForceScreenWidth = 1024;
        Korvex::ForceScreenHeight = 768;
        QCOMPARE(Korvex::ScreenSizeStr(), QStringLiteral("1024x768"));
        Korvex::ForceScreenWidth = Korvex::ForceScreenHeight = 0;
    }

    void rectangleText_data()
    {
        QTest::addColumn<Platform::TRect>("rect");
        QTest::addColumn<QString>("text");
        QTest::newRow("first monitor") << Platform::TRect { 10, 20, 810, 620 } << "1:10,20,800,600";
        QTest::newRow("second monitor") << Platform::TRect { 2020, 50, 2820, 650 } << "2:100,50,800,600";
        QTest::newRow("centre on no monitor")
            << Platform::TRect { -900, -900, -100, -300 } << "-900,-900,800,600";
    }
    void rectangleText()
    {
        QFETCH(Platform::TRect, rect);
        QFETCH(QString, text);
        QCOMPARE(Korvex::WindowPosStr(rect), text);
    }

    void placeRoundTrips_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QRect>("geometry"); // logical pixels
        QTest::addColumn<bool>("maximised");
        QTest::newRow("first monitor") << "1:100,50,800,600" << QRect(100, 50, 800, 600) << false;
        QTest::newRow("second monitor, halved by its density")
            << "2:100,50,800,600" << QRect(1970, 25, 400, 300) << false;
        QTest::newRow("maximised on the second monitor")
            << "2:100,50,800,600,MAX" << QRect(1970, 25, 400, 300) << true;
        QTest::newRow("left of the first monitor") << "1:-5,10,800,600" << QRect(-5, 10, 800, 600) << false;
        QTest::newRow("monitor out of range is desktop coordinates")
            << "7:30,40,800,600" << QRect(30, 40, 800, 600) << false;
        QTest::newRow("below the minimum size") << "1:0,0,50,60" << QRect(0, 0, 200, 150) << false;
        QTest::newRow("numbers that do not parse count as 0") << "1:x,10,800,600" << QRect(0, 10, 800, 600) << false;
    }
    void placeRoundTrips()
    {
        QFETCH(QString, stored);
        QFETCH(QRect, geometry);
        QFETCH(bool, maximised);
        auto form = window("EditorForm");
        Korvex::LoadWindowPos(form.get(), stored);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->isMaximized(), maximised);
        // While maximised the normal rectangle is only seen through what is stored back.
        if (!maximised) {
            const QMargins frame = form->windowHandle()->frameMargins();
            QCOMPARE(QRect(form->geometry().topLeft() - QPoint(frame.left(), frame.top()), form->size()),
                geometry);
        }
        // What was restored is stored back the same (a monitor out of range, a size raised and a
        // place off every monitor aside).
        const QByteArray tag = QTest::currentDataTag();
        if (tag.startsWith("below") || tag.startsWith("monitor out") || tag.startsWith("numbers"))
            return;
        const QString back = Korvex::WindowPosStr(form.get());
        if (!maximised) {
            QCOMPARE(back, stored);
            return;
        }
        // The platform keeps a maximised window's normal rectangle with or without its frame,
        // so its corner may move by the frame's width.
        QVERIFY2(back.startsWith(QLatin1String("2:")) && back.endsWith(QLatin1String(",800,600,MAX")),
            qPrintable(back));
        const QStringList corner = back.mid(2).split(QLatin1Char(','));
        const int frame = 2 * form->windowHandle()->frameMargins().left() * 2;
        QVERIFY2(qAbs(corner[0].toInt() - 100) <= frame && qAbs(corner[1].toInt() - 50) <= frame,
            qPrintable(back));
    }

    void incompleteTextChangesNothing()
    {
        auto form = window("EditorForm");
        form->move(33, 44);
        Korvex::LoadWindowPos(form.get(), QStringLiteral("100,100,800"));
        QCOMPARE(form->pos(), QPoint(33, 44));
        QCOMPARE(form->size(), QSize(400, 300));
    }

    void fixedBorderKeepsItsSize()
    {
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("AboutForm"));
        dialog.setFixedSize(300, 200);
        Korvex::LoadWindowPos(&dialog, QStringLiteral("1:0,0,9999,9999"));
        QCOMPARE(dialog.size(), QSize(300, 200));
        QCOMPARE(dialog.pos(), QPoint(0, 0));
    }

    void mainWindowIsNeverRestoredMinimised()
    {
        Platform::TForm* mainForm = nullptr;
        Platform::Application->CreateForm(mainForm);
        mainForm->setObjectName(QStringLiteral("MainForm"));
        Korvex::LoadWindowPos(mainForm, QStringLiteral("1:10,10,500,400,MIN"));
        QVERIFY(!mainForm->isMinimized());
        auto other = window("ToolForm");
        Korvex::LoadWindowPos(other.get(), QStringLiteral("1:10,10,500,400,MIN"));
        QVERIFY(other->windowState().testFlag(Qt::WindowMinimized));
    }

    void storedThroughTheSettings()
    {
        Korvex::TRegistryIniFile ini(QStringLiteral("tst_formpos"));
        auto form = window("");
        Korvex::LoadWindowPos(&ini, form.get());
        // A nameless window takes its class name without the first letter; a form its plain one.
        QCOMPARE(form->objectName(), QStringLiteral("Widget"));
        auto nameless = Platform::MakeForm<Platform::TForm>();
        Korvex::LoadWindowPos(&ini, nameless.get());
        QCOMPARE(nameless->objectName(), QStringLiteral("Form"));
        form->move(120, 80);
        Korvex::SaveWindowPos(&ini, form.get());
        QCOMPARE(ini.ReadString(Korvex::ScreenConfigSection(), QStringLiteral("WidgetPos"), QString()),
            QStringLiteral("1:120,80,400,300"));
        auto again = window("Widget");
        Korvex::LoadWindowPos(&ini, again.get());
        QCOMPARE(again->pos(), QPoint(120, 80));
        QCOMPARE(again->size(), QSize(400, 300));
    }

    // The forms with the window first store and read the same key.
    void windowFirstFormsStoreTheSamePlace()
    {
        Korvex::TRegistryIniFile ini(QStringLiteral("tst_formpos"));
        auto form = window("Editor");
        form->move(300, 200);
        Korvex::SaveWindowPos(form.get(), &ini, QStringLiteral("Tool"));
        QCOMPARE(ini.ReadString(Korvex::ScreenConfigSection(), QStringLiteral("ToolPos"), QString()),
            QStringLiteral("1:300,200,400,300"));
        QCOMPARE(ini.ReadString(Korvex::ScreenConfigSection(), QStringLiteral("EditorPos"), QString()), QString());
        auto again = window("Editor");
        Korvex::LoadWindowPos(again.get(), &ini, QStringLiteral("Tool"));
        QCOMPARE(again->pos(), QPoint(300, 200));
        auto named = window("Tool");
        Korvex::LoadWindowPos(named.get(), &ini);
        QCOMPARE(named->pos(), QPoint(300, 200));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString screens = dir.filePath(QStringLiteral("screens.json"));
    QFile file(screens);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({ "screens": [
        {"name": "Left", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Right", "x": 1920, "y": 0, "width": 640, "height": 512, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2}
    ] })");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + screens.toLocal8Bit());
    Platform::TApplication app(argc, argv);
    TestFormPos test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formpos.moc"
