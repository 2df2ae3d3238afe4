// SPDX-License-Identifier: MIT
// A picture file that another program shortens and writes again while it is read, as a sync
// tool or an editor saving over it does: every load is the whole picture as one of the
// writers left it, or a failure that says why, and never a crash.
#include "CodecContent.h"
#include "CodecFormats.h"
#include "CodecRead.h"
#include "PictureFiles.h"
#include "TestPictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using TestPictures::noisePicture;
using TestPictures::pngBytes;

namespace {

constexpr int kLoads = 150;
constexpr qsizetype kPiece = 64 * 1024;

// Writes a file the way careless writers do, a round each time it is asked to: cut to nothing
// and written anew in pieces, cut short in the middle, and written over in place with the
// second picture. Asked as a load starts, the round falls somewhere into it: into its read,
// into its decode, or after it.
class Rewriter
{
public:
    Rewriter(const QString& fileName, QByteArray first, QByteArray second)
        : m_name(QFile::encodeName(fileName))
        , m_first(std::move(first))
        , m_second(std::move(second))
        , m_thread([this] { run(); })
    {
    }
    ~Rewriter()
    {
        m_stop = true;
        m_thread.join();
    }
    void ask() { ++m_asked; }
    bool atRest() const { return m_rounds == m_asked; }
    int rounds() const { return m_rounds; }

private:
    void writeInPieces(int fd, const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size(); at += kPiece)
            if (::pwrite(fd, bytes.constData() + at, size_t(std::min(kPiece, bytes.size() - at)), off_t(at)) < 0)
                return;
    }
    void round()
    {
        const int fd = ::open(m_name.constData(), O_WRONLY | O_TRUNC);
        if (fd < 0)
            return;
        writeInPieces(fd, m_first);
        [[maybe_unused]] const int cut = ::ftruncate(fd, off_t(m_first.size() / 3));
        writeInPieces(fd, m_second);
        [[maybe_unused]] const int fit = ::ftruncate(fd, off_t(m_second.size()));
        ::close(fd);
    }
    void run()
    {
        while (!m_stop) {
            if (atRest()) {
                std::this_thread::yield();
                continue;
            }
            round();
            ++m_rounds;
        }
    }

    QByteArray m_name;
    QByteArray m_first;
    QByteArray m_second;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_asked { 0 };
    std::atomic<int> m_rounds { 0 };
    std::thread m_thread;
};

} // namespace

class TestChangingPicture : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void loadsOfAFileWrittenMeanwhileAreWholeOrFail()
    {
        // Large enough that a decode takes a while, small enough for many loads.
        const QImage first = noisePicture(1280, 960, 1);
        const QImage second = noisePicture(1280, 960, 2);
        const QString file = m_dir.filePath(QStringLiteral("changing.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(pngBytes(first));
        out.close();
        int whole = 0;
        int changed = 0;
        {
            Rewriter writer(file, pngBytes(first), pngBytes(second));
            for (int load = 0; load < kLoads; ++load) {
                QVERIFY(QTest::qWaitFor([&] { return writer.atRest(); }));
                // Every other load while the file is written; those between find it at rest
                // and must read it whole.
                const bool disturbed = load % 2 == 0;
                if (disturbed)
                    writer.ask();
                QString error;
                const std::unique_ptr<QFile> opened = Platform::OpenPictureFile(file, error);
                Platform::TDecoded decoded;
                if (opened)
                    decoded = Platform::DecodePicture(opened.get(), Platform::ioPNG);
                else
                    decoded.error = error;
                if (decoded.image.isNull()) {
                    QVERIFY2(disturbed, qPrintable(decoded.error));
                    QVERIFY2(!decoded.error.isEmpty(), "a failed load without a reason");
                    changed += decoded.error == Platform::FileChangedText() ? 1 : 0;
                    continue;
                }
                const QImage read = decoded.image.convertToFormat(QImage::Format_RGB888);
                QVERIFY2(read == first || read == second, "a load that is neither picture");
                ++whole;
            }
            QCOMPARE(writer.rounds(), kLoads / 2);
        }
        qInfo("%d of %d loads whole, %d refused as changed while read", whole, kLoads, changed);
        // Once the writer has stopped the file is read again as it stands.
        Quorrel::LoadedPicture loaded;
        const std::atomic<bool> cancelled { false };
        QVERIFY(Quorrel::ReadPictureFile(file, cancelled, loaded).succeeded());
        QCOMPARE(loaded.image.convertToFormat(QImage::Format_RGB888), second);
    }
};

QTEST_GUILESS_MAIN(TestChangingPicture)
#include "tst_changingpicture.moc"
