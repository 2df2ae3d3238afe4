// SPDX-License-Identifier: MIT
// The band document without a window: opening, the band and scale, the edited state, saving
// as a job, and every way a file command could lose the user's picture or work.
#include "BandDocument.h"
#include "JpegQuality.h"
#include "Korvex.CommandLine.h"
#include "PicturePaths.h"
#include "SaveProposal.h"
#include "System.h"
#include "TestPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using Platform::TRect;
using Quorrel::BandDocument;
using Quorrel::TOutcome;
using TestPictures::pngBytes;
using TestPictures::rowPicture;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The file looks old: nobody is writing it any more.
void age(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestBandDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_picture;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(path(QStringLiteral("Pics")));
        m_picture = path(QStringLiteral("Pics/Tower.png"));
        QVERIFY(rowPicture(64, 48).save(m_picture));
    }

    // A photograph of 36 megapixels takes more than a decoder's default 128 MiB: the document
    // opens it all the same, within what the machine allows.
    void largePictureOpens()
    {
        QImage large(6000, 6000, QImage::Format_RGB888);
        large.fill(QColor(40, 90, 160));
        const QString file = path(QStringLiteral("Pics/Large.png"));
        QVERIFY(large.save(file));
        BandDocument document;
        const TOutcome opened = document.open(file);
        QVERIFY2(opened.succeeded(), qPrintable(document.lastError()));
        QCOMPARE(document.master().size(), QSize(6000, 6000));
    }

    // Every path that enters the program is made absolute against the folder of the process
    // that named it, once.
    void absolutePaths_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sub folder") << "sub/Shot.PNG"
                                    << "/home/u"
                                    << "/home/u/sub/Shot.PNG";
        QTest::newRow("dot") << "./Shot.PNG"
                             << "/home/u"
                             << "/home/u/Shot.PNG";
        QTest::newRow("bare name") << "Shot.png"
                                   << "/home/u"
                                   << "/home/u/Shot.png";
        QTest::newRow("parent") << "../Shot.png"
                                << "/home/u/in"
                                << "/home/u/Shot.png";
        QTest::newRow("absolute stays") << "/pics/Shot.png"
                                        << "/home/u"
                                        << "/pics/Shot.png";
        QTest::newRow("odd name") << "a b #1.png"
                                  << "/home/u"
                                  << "/home/u/a b #1.png";
        QTest::newRow("blank") << "  "
                               << "/home/u"
                               << "";
        QTest::newRow("file URL") << "file:///pics/say%20%22hi%22%25.png"
                                  << "/home/u"
                                  << "/pics/say \"hi\"%.png";
    }
    void absolutePaths()
    {
        QFETCH(QString, given);
        QFETCH(QString, base);
        QFETCH(QString, expected);
        QCOMPARE(Quorrel::AbsolutePicturePath(given, base), expected);
    }

    // The picture a start names reaches the window (the first positional parameter of the
    // command-line grammar) as one absolute path, however its name begins and whatever it holds.
    void startPicture_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("picture");
        QTest::newRow("bare name") << QStringList { "quorrel", "Shot.png" } << "/home/u/Shot.png";
        QTest::newRow("after a switch")
            << QStringList { "quorrel", "--DEBUG", "a b.png" } << "/home/u/a b.png";
        QTest::newRow("after --") << QStringList { "quorrel", "--", "Shot.png" } << "/home/u/Shot.png";
        QTest::newRow("dash name after --") << QStringList { "quorrel", "--", "-x.png" } << "/home/u/-x.png";
        QTest::newRow("-- alone") << QStringList { "quorrel", "--" } << "";
        QTest::newRow("double quotes") << QStringList { "quorrel", "say \"hi\" 100%.png" }
                                       << "/home/u/say \"hi\" 100%.png";
        QTest::newRow("double quote after --") << QStringList { "quorrel", "--", "-\"x.png" } << "/home/u/-\"x.png";
    }
    void startPicture()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, picture);
        const QStringList absolute = Quorrel::WithAbsolutePicture(arguments, QStringLiteral("/home/u"));
        const Korvex::TCommandLineParser grammar(Platform::CommandLineText(absolute.mid(1)));
        QCOMPARE(Quorrel::AbsolutePicturePath(grammar.ParamStr(1)), picture);
    }

    // Save and Exit's Yes propose the same file, and it is never the opened picture.
    void saveProposal_data()
    {
        QTest::addColumn<QString>("saveName");
        QTest::addColumn<QString>("saveFolder");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("replacesOpened");
        QTest::newRow("next to the picture") << "/p/Tower.png"
                                             << "/p/"
                                             << "/p/Tower.png"
                                             << "/p/Final.PNG" << false;
        QTest::newRow("folder without separator") << "/p/Tower.png"
                                                  << "/p"
                                                  << "/p/Tower.png"
                                                  << "/p/Final.PNG" << false;
        QTest::newRow("another folder") << "/p/Tower.png"
                                        << "/out/"
                                        << "/p/Tower.png"
                                        << "/out/Tower.PNG" << false;
        QTest::newRow("after a save") << "/p/Final.PNG"
                                      << "/p/"
                                      << "/p/Tower.png"
                                      << "/p/Final.PNG" << false;
        QTest::newRow("opened Final.PNG itself") << "/p/Final.PNG"
                                                 << "/p/"
                                                 << "/p/Final.PNG"
                                                 << "/p/Final.PNG" << true;
        QTest::newRow("opened a PNG elsewhere") << "/p/Tower.PNG"
                                                << "/out/"
                                                << "/out/Tower.PNG"
                                                << "/out/Tower.PNG" << true;
    }
    void saveProposal()
    {
        QFETCH(QString, saveName);
        QFETCH(QString, saveFolder);
        QFETCH(QString, opened);
        QFETCH(QString, expected);
        QFETCH(bool, replacesOpened);
        const Quorrel::SaveProposal proposal
            = Quorrel::ProposeSave(saveName, saveFolder, QStringLiteral("Final.PNG"), opened);
        QCOMPARE(proposal.path(), expected);
        QCOMPARE(proposal.replacesOpenedPicture, replacesOpened);
    }

    void openReadsThePictureAndNamesIt()
    {
        BandDocument document;
        QSignalSpy loaded(&document, &BandDocument::loaded);
        QCOMPARE(document.open(m_picture).kind, TOutcome::Done);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(document.phase(), BandDocument::Phase::Loaded);
        QCOMPARE(document.master().convertToFormat(QImage::Format_RGB888), rowPicture(64, 48));
        QCOMPARE(document.saveName(), m_picture);
        QCOMPARE(document.masterFile(), m_picture);
        QVERIFY(!document.isEdited());
        QVERIFY(!document.hasResult());
    }

    // A picture that cannot be read is reported with its reason, and the picture, band, result
    // and save name open before stay exactly as they were.
    void failedOpenKeepsEverything_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        const QByteArray png = pngBytes(rowPicture(40, 30));
        QTest::newRow("truncated") << "Cut.png" << png.left(png.size() / 2);
        QTest::newRow("garbage") << "Noise.png" << QByteArray(500, 'x');
        QTest::newRow("empty") << "Empty.png" << QByteArray();
        QTest::newRow("missing") << "Missing.png" << QByteArray("-");
        QTest::newRow("folder") << "Folder.png" << QByteArray("/");
        QTest::newRow("pipe") << "Pipe.png" << QByteArray("|");
    }
    void failedOpenKeepsEverything()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString bad = path(QStringLiteral("Pics/") + name);
        if (content == "/") {
            QVERIFY(QDir().mkpath(bad));
        } else if (content == "|") {
            // Nobody writes to it: opening it for reading would wait for ever.
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        } else if (content != "-") {
            writeFile(bad, content);
            age(bad);
        }
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 5, 10, 20, 30 }).succeeded());
        const QImage result = document.waitForResult();
        const TRect band = document.band();

        QSignalSpy failed(&document, &BandDocument::loadingFailed);
        const TOutcome outcome = document.open(bad);
        QCOMPARE(outcome.kind, TOutcome::Failed);
        QVERIFY(!outcome.error.isEmpty());
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().at(0).toString(), bad);
        QCOMPARE(document.lastError(), outcome.error);
        QCOMPARE(document.masterFile(), m_picture);
        QCOMPARE(document.saveName(), m_picture);
        QCOMPARE(document.master().convertToFormat(QImage::Format_RGB888), rowPicture(64, 48));
        QCOMPARE(document.band(), band);
        QCOMPARE(document.waitForResult(), result);
        QVERIFY(document.isEdited());
    }

    // A picture still being written when the load starts is read once it is complete.
    void openWaitsForAFileStillBeingWritten()
    {
        const QString growing = path(QStringLiteral("Pics/Growing.png"));
        const QByteArray png = pngBytes(rowPicture(40, 30));
        writeFile(growing, png.left(100));
        BandDocument document;
        Quorrel::DocumentJob* job = document.startOpen(growing);
        QVERIFY(job);
        writeFile(growing, png);
        QSignalSpy finished(job, &Quorrel::DocumentJob::finished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(job->outcome().kind, TOutcome::Done);
        QCOMPARE(document.master().size(), QSize(40, 30));
    }

    // The work is edited whenever there is a result that has not been written; Save as is
    // available whenever there is a result.
    void editedState_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<bool>("hasResult");
        QTest::addColumn<bool>("edited");
        QTest::newRow("band at the default scale") << "band" << true << true;
        QTest::newRow("scale without a band") << "scale" << false << false;
        QTest::newRow("band, saved") << "band save" << true << false;
        QTest::newRow("band, saved, scale") << "band save scale" << true << true;
        QTest::newRow("band, saved, moved") << "band save move" << true << true;
        QTest::newRow("band, committed") << "band commit" << true << true;
        QTest::newRow("band, saved, committed") << "band save commit" << true << false;
        QTest::newRow("band, opened again") << "band open" << false << false;
        QTest::newRow("empty selection") << "nothing" << false << false;
    }
    void editedState()
    {
        QFETCH(QString, steps);
        QFETCH(bool, hasResult);
        QFETCH(bool, edited);
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QSignalSpy editedChanges(&document, &BandDocument::editedChanged);
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            if (step == QLatin1String("band"))
                QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
            else if (step == QLatin1String("scale"))
                QVERIFY(document.setScale(50).succeeded());
            else if (step == QLatin1String("move"))
                QVERIFY(document.setBand(TRect { 0, 11, 64, 31 }).succeeded());
            else if (step == QLatin1String("save"))
                QVERIFY(document.save(path(QStringLiteral("Pics/Final.PNG"))).succeeded());
            else if (step == QLatin1String("commit"))
                QVERIFY(document.commit().succeeded());
            else if (step == QLatin1String("open"))
                QVERIFY(document.open(m_picture).succeeded());
            else if (step == QLatin1String("nothing"))
                QCOMPARE(document.setBand(TRect { 0, 10, 0, 10 }).kind, TOutcome::Unchanged);
        }
        QCOMPARE(document.hasResult(), hasResult);
        QCOMPARE(document.isEdited(), edited);
        if (!editedChanges.isEmpty())
            QCOMPARE(editedChanges.last().at(0).toBool(), edited);
    }

    void scaleChangeWithoutABandChangesNothingToSave()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QSignalSpy names(&document, &BandDocument::saveNameChanged);
        QVERIFY(document.setScale(50).succeeded());
        QVERIFY(!document.hasResult());
        QVERIFY(!document.startSave(path(QStringLiteral("Pics/Final.PNG"))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Pics/Final.PNG"))));
        QCOMPARE(document.saveName(), m_picture);
        QCOMPARE(names.count(), 0);
    }

    void scaleIsHeldWithinItsRange_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("expected");
        QTest::newRow("500") << 500 << 300;
        QTest::newRow("301") << 301 << 300;
        QTest::newRow("300") << 300 << 300;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("-5") << -5 << 1;
    }
    void scaleIsHeldWithinItsRange()
    {
        QFETCH(int, given);
        QFETCH(int, expected);
        BandDocument document;
        document.setScale(given);
        QCOMPARE(document.scale(), expected);
    }

    void bandIsFullWidthAndStretched()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 7, -4, 20, 60 - 4 }).succeeded());
        QCOMPARE(document.band(), (TRect { 0, 0, 64, 48 }));
        QVERIFY(document.setBand(TRect { 3, 10, 9, 30 }).succeeded());
        QCOMPARE(document.band(), (TRect { 0, 10, 64, 30 }));
        // 20 rows at 90 % are 18: the result is two rows shorter.
        QCOMPARE(document.waitForResult().size(), QSize(64, 46));
        QCOMPARE(document.waitForBandPicture().size(), QSize(64, 20));
    }

    // A band at rest gets its full-size result made on a worker; asking at once makes it
    // there and then. Both give the same pictures, and a newer band's replaces an older one's.
    void restingBandGetsItsResultMadeBehind()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QSignalSpy made(&document, &BandDocument::resultMade);
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        QVERIFY(!document.isResultMade());
        QCOMPARE(document.resultSize(), QSize(64, 46));
        QCOMPARE(document.bandSize(), QSize(64, 20));
        const QImage askedFor = document.waitForResult().copy();
        QVERIFY(document.isResultMade());

        QVERIFY(document.setScale(150).succeeded());
        QVERIFY(document.setBand(TRect { 0, 12, 64, 30 }).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        QVERIFY(document.setScale(90).succeeded());
        QVERIFY(made.wait());
        QCOMPARE(made.count(), 1);
        QVERIFY(document.isResultMade());
        QCOMPARE(document.waitForResult(), askedFor);
        QCOMPARE(document.waitForBandPicture(), document.master().copy(0, 10, 64, 20));
    }

    // An opened picture gets a block ready for its first results, which are laid into it and
    // come out as a stretcher of their own makes them; the next picture's block replaces it.
    void resultBlockFollowsThePicture()
    {
        const QImage noisy = TestPictures::noisePicture(640, 480, 3);
        const QString file = path(QStringLiteral("Pics/Noisy.png"));
        QVERIFY(noisy.save(file));
        BandDocument document;
        QVERIFY(document.open(file).succeeded());
        const size_t prepared = document.resultBufferBytes();
        {
            QVERIFY(document.setBandRows(100, 300).succeeded());
            const QImage result = document.waitForResult();
            QCOMPARE(prepared, size_t(result.bytesPerLine()) * 480);
            QCOMPARE(document.resultBufferBytes(), prepared);
            Quorrel::BandStretcher own;
            Quorrel::BandStretcher::Preview expected;
            QVERIFY(own.stretch(document.master(), 100, 300, document.scale(), expected));
            QCOMPARE(result, expected.result);
        }

        QVERIFY(document.open(m_picture).succeeded());
        QTRY_VERIFY(document.resultBufferBytes() > 0 && document.resultBufferBytes() < prepared / 10);
    }

    void saveWritesTheResultAndNamesIt()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        const QString target = path(QStringLiteral("Pics/Final.PNG"));
        QSignalSpy saved(&document, &BandDocument::saved);
        QCOMPARE(document.save(target).kind, TOutcome::Done);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(QImage(target).convertToFormat(QImage::Format_RGB888), document.waitForResult());
        QCOMPARE(document.saveName(), target);
        // Nothing but the picture, its source and the result: no temporary left.
        QCOMPARE(entries(path(QStringLiteral("Pics"))), (QStringList { "Final.PNG", "Tower.png" }));
        QCOMPARE(QImage(m_picture).convertToFormat(QImage::Format_RGB888), rowPicture(64, 48));
    }

    // The opened JPEG's quality goes to the saved one, unless a quality is set.
    void saveKeepsTheQualityUnlessOneIsSet()
    {
        const QString jpeg = path(QStringLiteral("Pics/Photo.jpg"));
        QVERIFY(rowPicture(64, 48).save(jpeg, "JPEG", 92));
        BandDocument document;
        QVERIFY(document.open(jpeg).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        const auto qualityOf = [](const QString& file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? Platform::EstimateJpegQuality(f.readAll()) : -1;
        };
        QVERIFY(document.save(path(QStringLiteral("Pics/Kept.jpg"))).succeeded());
        QCOMPARE(qualityOf(path(QStringLiteral("Pics/Kept.jpg"))), 92);
        document.setSaveQuality(60);
        QVERIFY(document.save(path(QStringLiteral("Pics/Set.jpg"))).succeeded());
        QCOMPARE(qualityOf(path(QStringLiteral("Pics/Set.jpg"))), 60);
    }

    // A save that fails says why, writes nothing, leaves no temporary, and keeps the work edited
    // under its old save name.
    void failedSaveKeepsTheWork_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("missing folder") << "Gone/Final.PNG";
        QTest::newRow("unknown extension") << "Pics/Final.nosuchformat";
        QTest::newRow("no extension") << "Pics/Final";
        QTest::newRow("target is a folder") << "Pics/Dir.png";
        QTest::newRow("format without a writer") << "Pics/Final.avi";
    }
    void failedSaveKeepsTheWork()
    {
        QFETCH(QString, target);
        QVERIFY(QDir().mkpath(path(QStringLiteral("Pics/Dir.png"))));
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        QSignalSpy failed(&document, &BandDocument::savingFailed);
        const TOutcome outcome = document.save(path(target));
        QCOMPARE(outcome.kind, TOutcome::Failed);
        QVERIFY2(outcome.error.contains(path(target)), qPrintable(outcome.error));
        QCOMPARE(failed.count(), 1);
        QVERIFY(document.isEdited());
        QCOMPARE(document.saveName(), m_picture);
        QCOMPARE(entries(path(QStringLiteral("Pics"))), QStringList { "Tower.png" });
    }

    // While a save runs, every command that would change the document waits (is refused and
    // changes nothing); a cancelled save leaves neither the file nor a temporary.
    void busyDocumentRefusesChangesAndCancelLeavesNoFile()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        const QImage result = document.waitForResult();
        QSignalSpy busy(&document, &BandDocument::busyChanged);
        Quorrel::DocumentJob* job = document.startSave(path(QStringLiteral("Pics/Final.PNG")));
        QVERIFY(job);
        // The job deletes itself once it has ended: its outcome is taken from its signal.
        std::optional<TOutcome::Kind> ended;
        connect(job, &Quorrel::DocumentJob::finished, this,
            [&](const TOutcome& outcome) { ended = outcome.kind; });
        job->cancel();
        QVERIFY(document.isBusy());
        QCOMPARE(document.setBand(TRect { 0, 0, 64, 5 }).kind, TOutcome::Busy);
        QCOMPARE(document.setScale(40).kind, TOutcome::Busy);
        QCOMPARE(document.commit().kind, TOutcome::Busy);
        QCOMPARE(document.clearBand().kind, TOutcome::Busy);
        QVERIFY(!document.startOpen(m_picture));
        QVERIFY(!document.startSave(path(QStringLiteral("Pics/Other.PNG"))));
        QTRY_VERIFY(!document.isBusy());
        QCOMPARE(ended, std::optional(TOutcome::Cancelled));
        QCOMPARE(busy.count(), 2);
        QCOMPARE(document.waitForResult(), result);
        QCOMPARE(document.scale(), BandDocument::kDefaultScale);
        QVERIFY(document.isEdited());
        QCOMPARE(document.saveName(), m_picture);
        QCOMPARE(entries(path(QStringLiteral("Pics"))), QStringList { "Tower.png" });
    }

    // A cancelled load is dropped: the picture open before stays.
    void cancelledOpenKeepsThePicture()
    {
        const QString other = path(QStringLiteral("Pics/Other.png"));
        QVERIFY(rowPicture(20, 10).save(other));
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QSignalSpy failed(&document, &BandDocument::loadingFailed);
        Quorrel::DocumentJob* job = document.startOpen(other);
        QVERIFY(job);
        job->cancel();
        job->waitForFinished();
        // Whether the worker saw the cancel before or after reading, the load is dropped.
        QCOMPARE(job->outcome().kind, TOutcome::Cancelled);
        QCOMPARE(document.masterFile(), m_picture);
        QCOMPARE(document.saveName(), m_picture);
        QCOMPARE(document.master().size(), QSize(64, 48));
        QCOMPARE(failed.count(), 0);
        QVERIFY(!document.isBusy());
    }

    // A result saved over an existing file keeps that file's permissions.
    void saveOverAFileKeepsItsPermissions()
    {
        const QString target = path(QStringLiteral("Pics/Shared.png"));
        QVERIFY(rowPicture(8, 8).save(target));
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(target, permissions));
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        QVERIFY(document.save(target).succeeded());
        QCOMPARE(QFile::permissions(target) & 0x0FFF, permissions & 0x0FFF);
        QCOMPARE(QImage(target).size(), QSize(64, 46));
    }

    void commitMakesTheResultTheMaster()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        const QImage result = document.waitForResult();
        QVERIFY(document.commit().succeeded());
        QCOMPARE(document.master(), result);
        QVERIFY(document.band().IsEmpty());
        QCOMPARE(document.masterFile(), m_picture);
        QCOMPARE(document.saveName(), m_picture);
        QVERIFY(document.setBand(TRect { 0, 0, 64, 10 }).succeeded());
        QCOMPARE(document.waitForResult().height(), 46 - 1);
    }

    // The document keeps its own undo steps: a commit made without any window is taken back
    // with the picture, band and scale it replaced, and done again; a new commit drops what
    // could be redone; opening a picture forgets the steps.
    void commitsAreUndoneAndRedoneWithoutAWindow()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QSignalSpy history(&document, &BandDocument::historyChanged);
        QCOMPARE(document.undoCommit().kind, TOutcome::Unchanged);
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        QVERIFY(document.setScale(150).succeeded());
        const QImage opened = document.master();
        const QImage first = document.waitForResult().copy();
        QVERIFY(document.commit().succeeded());
        QVERIFY(document.canUndoCommit());
        QVERIFY(!document.canRedoCommit());
        QCOMPARE(history.count(), 1);
        QVERIFY(document.setBand(TRect { 0, 0, 64, 8 }).succeeded());
        QVERIFY(document.setScale(50).succeeded());
        const QImage second = document.waitForResult().copy();
        QVERIFY(document.commit().succeeded());
        QCOMPARE(document.master(), second);

        QSignalSpy scales(&document, &BandDocument::scaleChanged);
        QVERIFY(document.undoCommit().succeeded());
        QCOMPARE(document.master(), first);
        QCOMPARE(document.band(), (TRect { 0, 0, 64, 8 }));
        QCOMPARE(document.scale(), 50);
        QCOMPARE(scales.count(), 0);
        QCOMPARE(document.waitForResult(), second);
        QVERIFY(document.undoCommit().succeeded());
        QCOMPARE(document.master(), opened);
        QCOMPARE(document.band(), (TRect { 0, 10, 64, 30 }));
        QCOMPARE(document.scale(), 150);
        QCOMPARE(scales.count(), 1);
        QCOMPARE(document.waitForResult(), first);
        QVERIFY(!document.canUndoCommit());
        QCOMPARE(document.undoCommit().kind, TOutcome::Unchanged);

        // Redo brings back the state undo left: the first commit's picture with the band and
        // scale made on it.
        QVERIFY(document.redoCommit().succeeded());
        QCOMPARE(document.master(), first);
        QCOMPARE(document.band(), (TRect { 0, 0, 64, 8 }));
        QCOMPARE(document.scale(), 50);
        QVERIFY(document.canRedoCommit());
        // A new commit here drops the second one, which could have been redone.
        QVERIFY(document.setBand(TRect { 0, 5, 64, 6 }).succeeded());
        QVERIFY(document.commit().succeeded());
        QVERIFY(!document.canRedoCommit());
        QCOMPARE(document.redoCommit().kind, TOutcome::Unchanged);
        QCOMPARE(document.history().undoSteps(), 2);

        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(!document.canUndoCommit());
        QVERIFY(!document.canRedoCommit());
    }

    // While a save runs, undo and redo wait like every other change, and keep their step.
    void undoWaitsWhileBusy()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        QVERIFY(document.commit().succeeded());
        QVERIFY(document.setBand(TRect { 0, 0, 64, 4 }).succeeded());
        Quorrel::DocumentJob* job = document.startSave(path(QStringLiteral("Pics/Final.PNG")));
        QVERIFY(job);
        QCOMPARE(document.undoCommit().kind, TOutcome::Busy);
        QTRY_VERIFY(!document.isBusy());
        QVERIFY(document.canUndoCommit());
        QVERIFY(document.undoCommit().succeeded());
        QCOMPARE(document.master().height(), 48);
    }

    // A result not yet made is not made by asking whether it is: only a wait makes it.
    void onlyAnExplicitWaitMakesTheResult()
    {
        BandDocument document;
        QVERIFY(document.open(m_picture).succeeded());
        QVERIFY(document.setBand(TRect { 0, 10, 64, 30 }).succeeded());
        QVERIFY(!document.isResultMade());
        QVERIFY(document.resultIfMade().isNull());
        QVERIFY(document.bandPictureIfMade().isNull());
        QCOMPARE(document.resultSize(), QSize(64, 46));
        QVERIFY(!document.isResultMade());
        const QImage made = document.waitForResult();
        QCOMPARE(made.size(), QSize(64, 46));
        QCOMPARE(document.resultIfMade(), made);
        QCOMPARE(document.bandPictureIfMade(),
            document.master().copy(0, 10, 64, 20).convertToFormat(QImage::Format_RGB888));
    }
};

QTEST_GUILESS_MAIN(TestBandDocument)
#include "tst_banddocument.moc"
