// SPDX-License-Identifier: MIT
// A picture that cannot be loaded is reported at the level dlError of the leveled output.
#include "Korvex.Debugging.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Korvex;

class TestLoadReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failuresAreErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("broken") << QByteArray("\x89PNG\r\n\x1a\n not really", 20);
    }
    void failuresAreErrors()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("picture.png"));
        if (!content.isNull()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        QList<TDebugLevel> levels;
        QStringList messages;
        OutputDebugString2 = [&](const QString& msg, TDebugLevel level) {
            messages.append(msg);
            levels.append(level);
        };
        TImageEnView view;
        Load(view, file);
        OutputDebugString2 = nullptr;
        QVERIFY(!levels.isEmpty());
        QCOMPARE(levels, QList<TDebugLevel>(levels.size(), dlError));
        for (const QString& message : messages)
            QVERIFY2(message.endsWith(QStringLiteral(" when loading \"%1\"").arg(file)), qPrintable(message));
    }
};

QTEST_MAIN(TestLoadReports)
#include "tst_loadreports.moc"
