// SPDX-License-Identifier: MIT
// Byte arrays, streams and string arrays.
#include "Korvex.Helpers.h"

#include <cstring>
#include <limits>

namespace Korvex {

namespace TStrArrHelper {

void SetLENGTH(TStringDynArray& a, int n)
{
    n = qMax(n, 0);
    if (n < a.size())
        a.resize(n);
    while (a.size() < n)
        a.append(QString());
}

bool Contains(const TStringDynArray& a, const QString& value, bool ignoreCase)
{
    const auto asciiUpper = [](QChar c) {
        return c.unicode() >= 'a' && c.unicode() <= 'z' ? QChar(c.unicode() - 'a' + 'A') : c;
    };
    for (const QString& element : a) {
        if (!ignoreCase) {
            if (element == value)
                return true;
            continue;
        }
        if (element.size() != value.size())
            continue;
        qsizetype i = 0;
        while (i < element.size() && asciiUpper(element[i]) == asciiUpper(value[i]))
            ++i;
        if (i == element.size())
            return true;
    }
    return false;
}

int Append(TStringDynArray& a, const QString& value)
{
    a.append(value);
    return int(a.size()) - 1;
}

void Add(TStringDynArray& a, const QString& value)
{
    if (!Contains(a, value, true))
        a.append(value);
}

} // namespace TStrArrHelper

namespace TStringsHelper {
void Add(QStringList& list, const QStringList& values)
{
    list.append(values);
}
} // namespace TStringsHelper

namespace TBytesHelper {

TBytes Create(const void* data, qsizetype len)
{
    if (!data || len <= 0)
        return TBytes();
    return TBytes(static_cast<const char*>(data), len);
}

TBytes Create(Platform::TStream& stream)
{
    const qint64 size = stream.Size();
    if (size >= (qint64(1) << 32) || size > std::numeric_limits<qsizetype>::max())
        throw Platform::ERangeError(QStringLiteral("Range check error"));
    if (const auto* memory = dynamic_cast<const Platform::TMemoryStream*>(&stream))
        return TBytes(memory->Memory(), qsizetype(size));
    const qint64 position = stream.Position();
    TBytes bytes(qsizetype(size), Qt::Uninitialized);
    stream.SetPosition(0);
    try {
        stream.ReadBuffer(bytes.data(), size);
    } catch (...) {
        stream.SetPosition(position);
        throw;
    }
    stream.SetPosition(position);
    return bytes;
}

bool Match(const TBytes& b, qsizetype offset, const void* data, qsizetype len)
{
    if (offset < 0 || len < 0 || offset > b.size() - len)
        return false;
    return Korvex::EQ(b.constData() + offset, data, len);
}

bool StartsWith(const TBytes& b, const void* data, qsizetype len)
{
    if (len == 0)
        return true;
    if (!data || b.size() < len)
        return false;
    return Match(b, 0, data, len);
}

bool StartsWith(const TBytes& b, const QByteArray& text)
{
    return StartsWith(b, text.constData(), text.size());
}

int IndexOf(const TBytes& b, const QByteArray& text)
{
    return int(b.indexOf(text));
}

} // namespace TBytesHelper

namespace TStreamHelper {

std::unique_ptr<Platform::TMemoryStream> Create(const TBytes& bytes)
{
    auto stream = std::make_unique<Platform::TMemoryStream>();
    stream->WriteBytes(bytes);
    stream->SetPosition(0);
    return stream;
}

TBytes AsBytes(Platform::TStream* stream)
{
    return stream ? TBytesHelper::Create(*stream) : TBytes();
}

Platform::TStream* Clear(Platform::TStream* stream)
{
    if (auto* memory = dynamic_cast<Platform::TMemoryStream*>(stream))
        memory->Clear();
    else if (stream)
        stream->SetSize(0);
    return stream;
}

bool IsEmpty(const Platform::TStream* stream)
{
    return !stream || stream->Size() == 0;
}

Platform::TStream* Reset(Platform::TStream* stream)
{
    if (stream)
        stream->SetPosition(0);
    return stream;
}

qint64 Read(Platform::TStream& stream, QByteArray& buffer)
{
    if (buffer.isEmpty())
        return 0;
    return stream.Read(buffer.data(), buffer.size());
}

qint64 Write(Platform::TStream& stream, const QByteArray& buffer)
{
    if (buffer.isEmpty())
        return 0;
    stream.WriteBuffer(buffer.constData(), buffer.size());
    return buffer.size();
}

} // namespace TStreamHelper

} // namespace Korvex
