// SPDX-License-Identifier: MIT
#include "Exceptions.h"
#include "Streams.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Platform;

namespace {

// A handle stream that owns its descriptor, the way a stream returned by the file functions does.
class OwningHandleStream : public THandleStream
{
public:
    explicit OwningHandleStream(int handle)
        : THandleStream(handle, HandleOwnership::Owned)
    {
    }
};

bool isOpenDescriptor(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestFileStreams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void modes_data();
    void modes();
    void createExclusive();
    void openErrors_data();
    void openErrors();
    void writesReachTheFileAtOnce();
    void setSize();
    void beyondFourGiB();
    void handleStreamFollowsTheDescriptor();
    void handleStreamLeavesOrClosesTheDescriptor();
    void handleStreamRejectsABadDescriptor();
    void handleStreamOverAPipe();
    void classNames();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_existing;
};

void TestFileStreams::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_existing = m_dir->filePath(QStringLiteral("existing.txt"));
    writeFile(m_existing, "hello");
}

void TestFileStreams::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<qint64>("sizeAfterOpen");

    QTest::newRow("fmCreate empties") << int(fmCreate) << true << true << qint64(0);
    QTest::newRow("fmOpenRead") << int(fmOpenRead) << true << false << qint64(5);
    QTest::newRow("fmOpenWrite") << int(fmOpenWrite) << false << true << qint64(5);
    QTest::newRow("fmOpenReadWrite") << int(fmOpenReadWrite) << true << true << qint64(5);
    QTest::newRow("share flags are accepted")
        << int(fmOpenReadWrite | fmShareExclusive) << true << true << qint64(5);
    QTest::newRow("fmOpenRead | fmShareDenyWrite")
        << int(fmOpenRead | fmShareDenyWrite) << true << false << qint64(5);
}

void TestFileStreams::modes()
{
    QFETCH(int, mode);
    QFETCH(bool, reads);
    QFETCH(bool, writes);
    QFETCH(qint64, sizeAfterOpen);

    TFileStream stream(m_existing, quint16(mode));
    QCOMPARE(stream.FileName(), m_existing);
    QCOMPARE(stream.Size(), sizeAfterOpen);
    QCOMPARE(stream.Position(), qint64(0));

    char buffer[8] = {};
    QCOMPARE(stream.Read(buffer, 2) == 2, reads && sizeAfterOpen > 0);
    stream.SetPosition(0);
    QCOMPARE(stream.Write("AB", 2) == 2, writes);
    if (!writes) {
        try {
            stream.WriteBuffer("AB", 2);
            QFAIL("WriteBuffer wrote to a stream opened for reading");
        } catch (const EWriteError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Stream write error"));
        }
        QCOMPARE(fileContents(m_existing), QByteArray("hello"));
    } else {
        QCOMPARE(fileContents(m_existing), sizeAfterOpen ? QByteArray("ABllo") : QByteArray("AB"));
    }
    if (!reads)
        QVERIFY_THROWS_EXCEPTION(EReadError, stream.ReadBuffer(buffer, 1));
}

void TestFileStreams::createExclusive()
{
    const QString fresh = m_dir->filePath(QStringLiteral("fresh.txt"));
    {
        TFileStream stream(fresh, fmCreate | fmExclusive);
        stream.WriteBytes("new");
    }
    QCOMPARE(fileContents(fresh), QByteArray("new"));
    try {
        TFileStream again(fresh, fmCreate | fmExclusive);
        QFAIL("fmExclusive created over an existing file");
    } catch (const EFCreateError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Cannot create file \"%1\". File exists").arg(fresh));
    }
    QCOMPARE(fileContents(fresh), QByteArray("new"));
}

void TestFileStreams::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("systemText");

    // Names are relative to the temporary folder, which is the current folder during the test.
    QTest::newRow("missing file") << QStringLiteral("missing.txt") << int(fmOpenRead)
                                  << QStringLiteral("EFOpenError") << QStringLiteral("open")
                                  << QStringLiteral("No such file or directory");
    QTest::newRow("missing file, for writing")
        << QStringLiteral("missing.txt") << int(fmOpenReadWrite) << QStringLiteral("EFOpenError")
        << QStringLiteral("open") << QStringLiteral("No such file or directory");
    QTest::newRow("a folder") << QStringLiteral("sub") << int(fmOpenRead) << QStringLiteral("EFOpenError")
                              << QStringLiteral("open") << QStringLiteral("Is a directory");
    QTest::newRow("create a folder") << QStringLiteral("sub") << int(fmCreate)
                                     << QStringLiteral("EFCreateError") << QStringLiteral("create")
                                     << QStringLiteral("Is a directory");
    QTest::newRow("create in a missing folder")
        << QStringLiteral("nowhere/new.txt") << int(fmCreate) << QStringLiteral("EFCreateError")
        << QStringLiteral("create") << QStringLiteral("No such file or directory");
    QTest::newRow("a file as a folder")
        << QStringLiteral("existing.txt/x") << int(fmOpenRead) << QStringLiteral("EFOpenError")
        << QStringLiteral("open") << QStringLiteral("Not a directory");
}

void TestFileStreams::openErrors()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(QString, className);
    QFETCH(QString, verb);
    QFETCH(QString, systemText);

    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });

    try {
        TFileStream stream(name, quint16(mode));
        QFAIL("the file opened");
    } catch (const EFileStreamError& e) {
        QCOMPARE(e.ClassName(), className);
        // The message names the file by its absolute path.
        QCOMPARE(e.Message(),
            QStringLiteral("Cannot %1 file \"%2/%3\". %4").arg(verb, m_dir->path(), name, systemText));
    }
}

void TestFileStreams::writesReachTheFileAtOnce()
{
    // A log line written through a stream is on disk for other readers before the stream closes.
    TFileStream stream(m_existing, fmOpenReadWrite);
    stream.Seek(0, soFromEnd);
    stream.WriteBytes(" world");
    QCOMPARE(fileContents(m_existing), QByteArray("hello world"));
    QCOMPARE(stream.Position(), qint64(11));
}

void TestFileStreams::setSize()
{
    TFileStream stream(m_existing, fmOpenReadWrite);
    stream.SetPosition(4);
    stream.SetSize(8);
    QCOMPARE(stream.Position(), qint64(4));
    QCOMPARE(fileContents(m_existing), QByteArray("hello\0\0\0", 8));
    stream.SetSize(2);
    QCOMPARE(stream.Position(), qint64(2));
    QCOMPARE(fileContents(m_existing), QByteArray("he"));

    TFileStream reader(m_existing, fmOpenRead);
    QVERIFY_THROWS_EXCEPTION(EStreamError, reader.SetSize(0));
}

void TestFileStreams::beyondFourGiB()
{
    // A sparse file: the gap costs no disk space on the usual file systems.
    const QString path = m_dir->filePath(QStringLiteral("big.bin"));
    const qint64 far = (qint64(5) << 30) + 3;
    {
        TFileStream stream(path, fmCreate);
        QCOMPARE(stream.Seek(far, soFromBeginning), far);
        QCOMPARE(stream.Size(), qint64(0)); // seeking alone does not grow a file
        stream.WriteBytes("tail");
        QCOMPARE(stream.Position(), far + 4);
        QCOMPARE(stream.Size(), far + 4);
    }
    TFileStream stream(path, fmOpenRead);
    QCOMPARE(stream.Size(), far + 4);
    QCOMPARE(stream.Seek(-4, soFromEnd), far);
    QCOMPARE(stream.ReadBytes(10), QByteArray("tail"));
    QCOMPARE(stream.Seek(-(far + 2), soFromCurrent), qint64(2));
    QCOMPARE(stream.ReadBytes(2), QByteArray(2, '\0'));
    stream.SetPosition(qint64(1) << 32);
    QCOMPARE(stream.Position(), qint64(1) << 32);
}

void TestFileStreams::handleStreamFollowsTheDescriptor()
{
    const int fd = ::open(QFile::encodeName(m_existing).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    QCOMPARE(::lseek(fd, 3, SEEK_SET), off_t(3));

    THandleStream stream(fd);
    QCOMPARE(stream.Handle(), fd);
    // The stream starts where the descriptor stands, and the descriptor moves with the stream.
    QCOMPARE(stream.Position(), qint64(3));
    QCOMPARE(stream.ReadBytes(10), QByteArray("lo"));
    QCOMPARE(::lseek(fd, 0, SEEK_CUR), off_t(5));
    QCOMPARE(stream.Seek(1, soFromBeginning), qint64(1));
    QCOMPARE(::lseek(fd, 0, SEEK_CUR), off_t(1));
    stream.WriteBytes("EL");
    QCOMPARE(::lseek(fd, 0, SEEK_CUR), off_t(3));
    QCOMPARE(fileContents(m_existing), QByteArray("hELlo"));
    QCOMPARE(stream.Size(), qint64(5));
}

void TestFileStreams::handleStreamLeavesOrClosesTheDescriptor()
{
    const QByteArray path = QFile::encodeName(m_existing);
    const int borrowed = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(borrowed >= 0);
    {
        THandleStream stream(borrowed);
    }
    QVERIFY(isOpenDescriptor(borrowed));
    QCOMPARE(::close(borrowed), 0);

    const int owned = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(owned >= 0);
    {
        OwningHandleStream stream(owned);
        QCOMPARE(stream.ReadBytes(5), QByteArray("hello"));
    }
    QVERIFY(!isOpenDescriptor(owned));

    // A file stream owns what it opened: the descriptor is gone after the stream.
    int handle = -1;
    {
        TFileStream stream(m_existing, fmOpenRead);
        handle = stream.Handle();
        QVERIFY(isOpenDescriptor(handle));
    }
    QVERIFY(!isOpenDescriptor(handle));
}

void TestFileStreams::handleStreamRejectsABadDescriptor()
{
    const int fd = ::open(QFile::encodeName(m_existing).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(::close(fd), 0);
    for (const int bad : { -1, fd }) {
        try {
            THandleStream stream(bad);
            QFAIL("a stream was made over a descriptor that is not open");
        } catch (const EOSError& e) {
            QCOMPARE(e.ErrorCode(), quint32(EBADF));
        }
    }
}

void TestFileStreams::handleStreamOverAPipe()
{
    int fds[2] = { -1, -1 };
    QCOMPARE(::pipe(fds), 0);
    const auto closeFds = qScopeGuard([&fds] {
        ::close(fds[0]);
        if (fds[1] >= 0)
            ::close(fds[1]);
    });
    QCOMPARE(::write(fds[1], "abc", 3), ssize_t(3));
    ::close(fds[1]);
    fds[1] = -1;

    THandleStream stream(fds[0]);
    char buffer[8] = {};
    QCOMPARE(stream.Read(buffer, 8), qint64(3));
    QCOMPARE(QByteArray(buffer, 3), QByteArray("abc"));
    // A pipe cannot seek; asking where it stands is fine.
    QCOMPARE(stream.Seek(5, soFromBeginning), qint64(-1));
    QCOMPARE(stream.Seek(0, soFromCurrent), stream.Position());
    QCOMPARE(stream.Read(buffer, 8), qint64(0));
}

void TestFileStreams::classNames()
{
    TFileStream file(m_existing, fmOpenRead);
    THandleStream handle(file.Handle());
    QCOMPARE(file.ClassName(), QStringLiteral("TFileStream"));
    QCOMPARE(handle.ClassName(), QStringLiteral("THandleStream"));
    // A stream that tests for its kind finds a file stream to be a handle stream as well.
    const TStream& asStream = file;
    QVERIFY(dynamic_cast<const THandleStream*>(&asStream));
    QVERIFY(!dynamic_cast<const TMemoryStream*>(&asStream));
}

QTEST_GUILESS_MAIN(TestFileStreams)
#include "tst_filestreams.moc"
