// Stands in for the run-time library's stream classes: memory, byte, string, handle and file streams.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QBuffer;
class QIODevice;

namespace Platform {

class TEncoding;

enum TSeekOrigin {
    soFromBeginning = 0,
    soFromCurrent = 1,
    soFromEnd = 2,
};

// A byte stream over a QIODevice. Positions and sizes are 64-bit throughout, so files over
// 4 GiB work. The base class is not made directly: the descendants below choose the device.
//
// Read and Write move as many bytes as the device gives or takes and answer the count, 0 at
// the end or on an error; ReadBuffer and WriteBuffer insist on the whole count and raise
// EReadError "Stream read error" or EWriteError "Stream write error" otherwise.
class TStream
{
public:
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream();

    // The plain class name ("TMemoryStream", "TFileStream", ...), as error texts print it.
    virtual QString ClassName() const;
    // The device underneath; it stays open for the stream's whole life.
    QIODevice* Device() const { return m_device; }

    virtual qint64 Read(void* buffer, qint64 count);
    virtual qint64 Write(const void* buffer, qint64 count);
    // Moves to offset from the origin and answers the new position, or -1 when the device
    // refuses (a position before 0, a device that cannot seek); the position is then unchanged.
    // A position past the end is allowed where the device allows it: a file grows only when
    // written there, a memory stream grows at once, filled with zero bytes.
    virtual qint64 Seek(qint64 offset, TSeekOrigin origin);
    qint64 Position() const;
    // Seek(position, soFromBeginning); a refused position is ignored.
    void SetPosition(qint64 position);
    virtual qint64 Size() const;
    // Cuts or extends (with zero bytes) the stream. The position is kept unless it lies past the
    // new size, then it moves to the new end. Raises EStreamError when the device cannot do it.
    virtual void SetSize(qint64 size);

    void ReadBuffer(void* buffer, qint64 count);
    void WriteBuffer(const void* buffer, qint64 count);
    // Up to count bytes from the position.
    QByteArray ReadBytes(qint64 count);
    void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }

    // Copies count bytes from source's position to this stream's position and answers the
    // count. A count of 0 copies all of source from its start; a negative count copies the rest
    // of source from its position. Raises EReadError when source holds fewer bytes.
    qint64 CopyFrom(TStream& source, qint64 count);

protected:
    // A stream over a device it owns, or over one the caller keeps; either way already open.
    explicit TStream(std::unique_ptr<QIODevice> device);
    explicit TStream(QIODevice& device);

private:
    std::unique_ptr<QIODevice> m_ownedDevice;
    QIODevice* m_device;
};

// A stream over an open device that the caller owns and keeps alive (a QSaveFile, a socket,
// a QFile opened elsewhere).
class TDeviceStream : public TStream
{
public:
    explicit TDeviceStream(QIODevice& device);
    QString ClassName() const override;
};

// A stream held in memory, in a QBuffer it owns.
class TMemoryStream : public TStream
{
public:
    TMemoryStream();
    QString ClassName() const override;

    // The bytes, Size() of them. Memory() may move when the stream grows.
    char* Memory();
    const char* Memory() const;
    const QByteArray& Bytes() const;

    // Size and position 0.
    void Clear();
    // Replaces the contents with all of source (read from its start) and moves to 0.
    void LoadFromStream(TStream& source);
    // The same from a file; raises EFOpenError when it cannot be opened.
    void LoadFromFile(const QString& fileName);
    // Writes the whole contents at dest's position; this stream's position does not matter.
    void SaveToStream(TStream& dest) const;
    // Creates or overwrites the file; raises EFCreateError when it cannot be created.
    void SaveToFile(const QString& fileName) const;

protected:
    explicit TMemoryStream(const QByteArray& contents);

private:
    QBuffer& buffer() const;
};

// A memory stream that starts with the given bytes (a copy: writing to the stream leaves the
// caller's array as it was), positioned at 0.
class TBytesStream : public TMemoryStream
{
public:
    explicit TBytesStream(const QByteArray& bytes = QByteArray());
    QString ClassName() const override;
};

// A memory stream of text in an encoding (TEncoding::Default() when none is given). The bytes
// carry no byte-order mark.
class TStringStream : public TBytesStream
{
public:
    explicit TStringStream(const QString& text = QString(), const TEncoding* encoding = nullptr);
    QString ClassName() const override;

    const TEncoding* Encoding() const { return m_encoding; }
    // All the bytes, decoded.
    QString DataString() const;
    // Writes the text's bytes at the position.
    void WriteString(const QString& text);
    // Decodes up to count bytes from the position.
    QString ReadString(qint64 count);

private:
    const TEncoding* m_encoding;
};

// A stream over a POSIX file descriptor. The stream reads, writes and seeks the descriptor
// directly (without buffering), so the descriptor's own offset always matches Position()
// while nobody else moves it. The stream does not own the descriptor and leaves it open,
// unless a descendant made it with HandleOwnership::Owned.
class THandleStream : public TStream
{
public:
    // Raises EOSError when handle is not an open descriptor.
    explicit THandleStream(int handle);
    ~THandleStream() override;
    QString ClassName() const override;

    int Handle() const { return m_handle; }

protected:
    enum class HandleOwnership { Borrowed, Owned };
    // With Owned, the descriptor is closed when the stream is freed (also when this
    // constructor raises).
    THandleStream(int handle, HandleOwnership ownership);

private:
    int m_handle;
    bool m_owned;
};

// TFileStream modes: one access mode (or fmCreate, which reads and writes), optionally with
// fmExclusive (fmCreate only: fail when the file exists) and one share mode. POSIX has no
// mandatory sharing, so the share modes are accepted and have no effect.
inline constexpr quint16 fmCreate = 0xFF00;
inline constexpr quint16 fmOpenRead = 0x0000;
inline constexpr quint16 fmOpenWrite = 0x0001;
inline constexpr quint16 fmOpenReadWrite = 0x0002;
inline constexpr quint16 fmExclusive = 0x0004;
inline constexpr quint16 fmShareCompat = 0x0000;
inline constexpr quint16 fmShareExclusive = 0x0010;
inline constexpr quint16 fmShareDenyWrite = 0x0020;
inline constexpr quint16 fmShareDenyRead = 0x0030;
inline constexpr quint16 fmShareDenyNone = 0x0040;

// A stream over a file it opens and closes. fmCreate creates the file or empties an existing
// one. Failures raise EFCreateError "Cannot create file "<path>". <system text>" (fmCreate) or
// EFOpenError "Cannot open file "<path>". <system text>", the path made absolute. A folder is
// not a file: opening one fails with the system's text for EISDIR.
class TFileStream : public THandleStream
{
public:
    TFileStream(const QString& fileName, quint16 mode);
    QString ClassName() const override;

    // The name as given.
    const QString& FileName() const { return m_fileName; }

private:
    QString m_fileName;
};

} // namespace Platform
