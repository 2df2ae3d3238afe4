// SPDX-License-Identifier: MIT
// Why a file cannot be read is told the same way on every road in: the window's document, the
// view loader of the maker's library, the image core's reader and the batch run. Each says
// what really happened, once, and names the file at most once.
#include "BandDocument.h"
#include "BatchPicture.h"
#include "Exceptions.h"
#include "IEBitmap.h"
#include "ImageEnIO.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user nobody, whose permission checks apply where root's pass.
constexpr uid_t kNobody = 65534;

} // namespace

class TestReadErrors : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // What each road in tells about fileName.
    static QStringList toldOnEveryRoad(const QString& fileName)
    {
        QStringList told;
        Quorrel::BandDocument document;
        told << document.open(fileName).error;

        Korvex::TImageEnView view;
        Korvex::Load(view, fileName);
        told << Korvex::LastLoadError();

        Platform::TIEBitmap bitmap;
        Platform::TImageEnIO io(&bitmap);
        try {
            io.LoadFromFile(fileName);
            told << QString();
        } catch (const Platform::Exception& e) {
            told << e.Message();
        }

        Quorrel::BatchOptions options;
        options.bottom = { 50, true };
        options.scale = 100;
        options.output = QFileInfo(fileName).dir().filePath(QStringLiteral("out.png"));
        Quorrel::BandStretcher stretcher;
        Quorrel::OutputClaims claims;
        told << Quorrel::StretchPicture(options, fileName, stretcher, claims).error;
        return told;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Reachable for the user the permission row reads as.
        QVERIFY(QFile::setPermissions(m_dir.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    }

    void cleanupTestCase()
    {
        // So that the folder can be removed with what it holds.
        QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void everyRoadTellsTheSameReason_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing.png" << "The file does not exist";
        QTest::newRow("link loop") << "loop.png" << "Too many levels of symbolic links";
        QTest::newRow("name too long") << QString(300, u'n') + QStringLiteral(".png") << "File name too long";
        QTest::newRow("folder without search permission") << "locked/inside.png" << "Permission denied";
        QTest::newRow("empty") << "empty.png" << "The file is empty";
        QTest::newRow("folder") << "folder.png" << "It is a folder, not a picture file";
        QTest::newRow("FIFO") << "pipe.png" << "It is a named pipe (FIFO), not a picture file";
    }
    void everyRoadTellsTheSameReason()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString file = path(name);
        if (name == QLatin1String("loop.png")) {
            QFile::link(path(QStringLiteral("loop-back.png")), file);
            QFile::link(file, path(QStringLiteral("loop-back.png")));
        } else if (name.startsWith(QLatin1String("locked/"))) {
            QVERIFY(QDir().mkpath(path(QStringLiteral("locked"))));
            QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(file));
            QVERIFY(QFile::setPermissions(path(QStringLiteral("locked")), QFile::ReadOwner | QFile::WriteOwner));
        } else if (name == QLatin1String("empty.png")) {
            QFile empty(file);
            QVERIFY(empty.open(QIODevice::WriteOnly));
        } else if (name == QLatin1String("folder.png")) {
            QVERIFY(QDir().mkpath(file));
        } else if (name == QLatin1String("pipe.png")) {
            // Nobody writes to it: a reader that opened it the usual way would wait for ever.
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        }
        // Root passes every permission check: the reads are then made as nobody.
        const bool asNobody = name.startsWith(QLatin1String("locked/")) && ::geteuid() == 0;
        if (asNobody && ::seteuid(kNobody) != 0)
            QSKIP("running as root without the right to act as nobody: no permission check applies");
        const QStringList told = toldOnEveryRoad(file);
        if (asNobody)
            QVERIFY(::seteuid(0) == 0);
        QCOMPARE(told.size(), 4);
        for (const QString& text : told) {
            QVERIFY2(text.count(reason) == 1, qPrintable(text));
            QVERIFY2(text.count(file) <= 1, qPrintable(text));
        }
        // The document and the batch run give the reason alone; the window and the run's
        // report name the file.
        QCOMPARE(told.first(), reason);
        QCOMPARE(told.last(), reason);
    }
};

QTEST_MAIN(TestReadErrors)
#include "tst_readerrors.moc"
