// Stands in for the run-time library's memory, byte and string streams.
// SPDX-License-Identifier: MIT
#include "Streams.h"

#include "Encodings.h"

#include <QBuffer>

namespace Platform {

namespace {

std::unique_ptr<QIODevice> openBuffer(const QByteArray& contents)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(contents);
    buffer->open(QIODevice::ReadWrite);
    return buffer;
}

} // namespace

TMemoryStream::TMemoryStream()
    : TStream(openBuffer(QByteArray()))
{
}

TMemoryStream::TMemoryStream(const QByteArray& contents)
    : TStream(openBuffer(contents))
{
}

QString TMemoryStream::ClassName() const
{
    return QStringLiteral("TMemoryStream");
}

QBuffer& TMemoryStream::buffer() const
{
    return *static_cast<QBuffer*>(Device());
}

char* TMemoryStream::Memory()
{
    return buffer().buffer().data();
}

const char* TMemoryStream::Memory() const
{
    return Bytes().constData();
}

const QByteArray& TMemoryStream::Bytes() const
{
    return std::as_const(buffer()).buffer();
}

void TMemoryStream::Clear()
{
    SetSize(0);
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    Clear();
    if (source.Device()->isSequential()) {
        CopyFrom(source, -1);
    } else {
        source.SetPosition(0);
        const qint64 size = source.Size();
        SetSize(size);
        source.ReadBuffer(Memory(), size);
    }
    SetPosition(0);
}

void TMemoryStream::LoadFromFile(const QString& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& dest) const
{
    const QByteArray& bytes = Bytes();
    dest.WriteBuffer(bytes.constData(), bytes.size());
}

void TMemoryStream::SaveToFile(const QString& fileName) const
{
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

TBytesStream::TBytesStream(const QByteArray& bytes)
    : TMemoryStream(bytes)
{
}

QString TBytesStream::ClassName() const
{
    return QStringLiteral("TBytesStream");
}

TStringStream::TStringStream(const QString& text, const TEncoding* encoding)
    : TBytesStream((encoding ? encoding : TEncoding::Default())->GetBytes(text))
    , m_encoding(encoding ? encoding : TEncoding::Default())
{
}

QString TStringStream::ClassName() const
{
    return QStringLiteral("TStringStream");
}

QString TStringStream::DataString() const
{
    return m_encoding->GetString(Bytes());
}

void TStringStream::WriteString(const QString& text)
{
    WriteBytes(m_encoding->GetBytes(text));
}

QString TStringStream::ReadString(qint64 count)
{
    return m_encoding->GetString(ReadBytes(count));
}

} // namespace Platform
