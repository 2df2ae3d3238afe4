// SPDX-License-Identifier: MIT
// Every road out to a file (the window's save, the batch run, a drag out of the window and the
// maker's library) meets a target the same way: the same refusal in the same words, the file
// named once, and nothing written or left beside it; every road in reads a picture the same.
#include "BandDocument.h"
#include "BatchPicture.h"
#include "Exceptions.h"
#include "IEBitmap.h"
#include "ImageEnIO.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"
#include "PictureFiles.h"
#include "PictureStore.h"
#include "TestFiles.h"
#include "TestPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

Quorrel::BatchOptions batchOptions(const QString& output, bool overwrite)
{
    Quorrel::BatchOptions options;
    options.top = { 10, false };
    options.bottom = { 30, false };
    options.scale = 50;
    options.output = output;
    options.overwrite = overwrite;
    return options;
}

using TestFiles::readBytes;
using TestFiles::writeBytes;
using TestPictures::rowPicture;

const QByteArray kOldContent = "the picture that was there before";

} // namespace

class TestPictureStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_source;
    QString m_mounted;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A full disk: a 1 MiB file system in the row's folder, filled up. False when this
    // machine lets no test mount one.
    bool fillTinyDisk(const QString& folder)
    {
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=1m") != 0)
            return false;
        m_mounted = folder;
        QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size()) {
        }
        return true;
    }

    // What each road out says about target: empty when it wrote the file.
    QStringList toldOnEveryRoadOut(const QString& target)
    {
        QStringList told;
        Quorrel::BandDocument document;
        if (!document.open(m_source).succeeded() || !document.setBand(Platform::TRect { 0, 10, 64, 30 }).succeeded()
            || !document.setScale(50).succeeded())
            return { QStringLiteral("the window's document made no result") };
        told << document.save(target).error;

        for (const bool overwrite : { true, false }) {
            Quorrel::BandStretcher stretcher;
            Quorrel::OutputClaims claims;
            told << Quorrel::StretchPicture(batchOptions(target, overwrite), m_source, stretcher, claims).error;
        }

        told << Quorrel::WriteDragFile(document.waitForResult(), target, {}).error;

        try {
            Korvex::TIEBitMapHelper::SaveToFile(Platform::TIEBitmap(document.waitForResult()), target);
            told << QString();
        } catch (const Platform::Exception& e) {
            told << e.Message();
        }
        return told;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_source = path(QStringLiteral("source.png"));
        QVERIFY(rowPicture(64, 48).save(m_source));
    }

    void cleanup()
    {
        if (!m_mounted.isEmpty())
            QVERIFY(::umount2(QFile::encodeName(m_mounted).constData(), MNT_DETACH) == 0);
        m_mounted.clear();
        // So that the temporary folder can be removed with what it holds.
        for (const QString& folder : QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QFile::setPermissions(path(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void everyRoadOutMeetsATargetAlike_data()
    {
        QTest::addColumn<QString>("target"); // inside the row's own folder
        QTest::addColumn<QString>("reason"); // empty: written
        QTest::addColumn<QString>("withoutOverwrite"); // what the batch run says without --overwrite
        QTest::newRow("read-only file") << "out.png" << "The file is read-only" << "The file is read-only";
        QTest::newRow("read-only folder") << "out.png" << "The folder is read-only" << "The folder is read-only";
        QTest::newRow("missing folder") << "missing/out.png" << "The folder does not exist"
                                        << "The folder does not exist";
        QTest::newRow("full disk") << "out.png" << "The disk is full" << "The disk is full";
        QTest::newRow("existing file") << "out.png" << ""
                                       << "The file already exists; --overwrite replaces it";
    }
    void everyRoadOutMeetsATargetAlike()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QFETCH(QString, withoutOverwrite);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        const QString folder = path(row);
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(target);
        if (row == QLatin1String("full disk") && !fillTinyDisk(folder))
            QSKIP("this machine lets no test mount a small file system: no full disk to write to");
        if (row == QLatin1String("read-only file") || row == QLatin1String("existing file"))
            QVERIFY(writeBytes(file, kOldContent));
        if (row == QLatin1String("read-only file"))
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        if (row == QLatin1String("read-only folder"))
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const QStringList before = entriesOf(folder);

        const QStringList told = toldOnEveryRoadOut(file);

        const auto message = [&](const QString& why) {
            return why.isEmpty() ? QString() : QStringLiteral("Cannot write \"%1\": %2").arg(file, why);
        };
        const QStringList expected
            = { message(reason), message(reason), message(withoutOverwrite), message(reason), message(reason) };
        QCOMPARE(told, expected);
        // Nothing beside the target: no temporary of any road is left.
        QCOMPARE(entriesOf(folder), before);
        if (!reason.isEmpty() && before.contains(QStringLiteral("out.png")))
            QCOMPARE(readBytes(file), kOldContent);
        if (reason.isEmpty())
            QCOMPARE(QImage(file).size(), QSize(64, 38));
    }

    // A file written over keeps its mode and stays where a link to it points; the link stays.
    void writtenOverKeepsModeAndLink()
    {
        const QString real = path(QStringLiteral("real.png"));
        const QString link = path(QStringLiteral("link.png"));
        QVERIFY(writeBytes(real, kOldContent));
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(real, link));
        QVERIFY(Platform::WritePicture(rowPicture(8, 8), link, {}).succeeded());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QImage(real).size(), QSize(8, 8));
        QCOMPARE(QFile::permissions(real) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    }

    // A write cancelled while it runs leaves the old file and nothing beside it.
    void cancelledWriteLeavesTheOldFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("Final.png"));
        QVERIFY(writeBytes(file, kOldContent));
        const std::atomic<bool> cancelled = true;
        Platform::TWriteOptions options;
        options.cancelled = &cancelled;
        QCOMPARE(Platform::WritePicture(rowPicture(8, 8), file, {}, options).kind, Platform::TStoreOutcome::Cancelled);
        QCOMPARE(readBytes(file), kOldContent);
        QCOMPARE(entriesOf(folder.path()), QStringList { QStringLiteral("Final.png") });
    }

    // A format without a signature (Targa) is read on every road in: the name's extension
    // tells the reader what the content cannot.
    void everyRoadInReadsAFormatWithoutSignature()
    {
        const QString targa = path(QStringLiteral("red.tga"));
        QVERIFY(Platform::WritePicture(rowPicture(64, 48), targa, {}).succeeded());

        Quorrel::BandDocument document;
        QCOMPARE(document.open(targa).error, QString());

        Korvex::TImageEnView view;
        Korvex::Load(view, targa);
        QCOMPARE(Korvex::LastLoadError(), QString());
        QCOMPARE(view.IEBitmap().Image().size(), QSize(64, 48));

        Platform::TIEBitmap bitmap;
        Platform::TImageEnIO(&bitmap).LoadFromFile(targa);
        QCOMPARE(bitmap.Image().size(), QSize(64, 48));

        Quorrel::BandStretcher stretcher;
        Quorrel::OutputClaims claims;
        const Quorrel::PictureOutcome stretched
            = Quorrel::StretchPicture(batchOptions(path(QStringLiteral("red-out.png")), false), targa, stretcher, claims);
        QCOMPARE(stretched.error, QString());
        QCOMPARE(QImage(stretched.result).size(), QSize(64, 38));
    }
};

QTEST_MAIN(TestPictureStore)
#include "tst_picturestore.moc"
