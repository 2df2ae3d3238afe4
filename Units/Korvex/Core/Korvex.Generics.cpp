// SPDX-License-Identifier: MIT
#include "Korvex.Generics.h"

#include <QLocale>

#include <cstring>

namespace Korvex {

namespace {

inline quint32 rot(quint32 x, int k)
{
    return (x << k) | (x >> (32 - k));
}

inline void mix(quint32& a, quint32& b, quint32& c)
{
    a -= c;
    a ^= rot(c, 4);
    c += b;
    b -= a;
    b ^= rot(a, 6);
    a += c;
    c -= b;
    c ^= rot(b, 8);
    b += a;
    a -= c;
    a ^= rot(c, 16);
    c += b;
    b -= a;
    b ^= rot(a, 19);
    a += c;
    c -= b;
    c ^= rot(b, 4);
    b += a;
}

inline void final(quint32& a, quint32& b, quint32& c)
{
    c ^= b;
    c -= rot(b, 14);
    a ^= c;
    a -= rot(c, 11);
    b ^= a;
    b -= rot(a, 25);
    c ^= b;
    c -= rot(b, 16);
    a ^= c;
    a -= rot(c, 4);
    b ^= a;
    b -= rot(a, 14);
    c ^= b;
    c -= rot(b, 24);
}

// Little-endian word of up to four bytes.
inline quint32 word(const quint8* k, size_t n)
{
    quint32 w = 0;
    for (size_t i = 0; i < n; ++i)
        w |= quint32(k[i]) << (8 * i);
    return w;
}

} // namespace

quint32 HashLittle(const void* key, size_t len, quint32 initval)
{
    quint32 a = 0xdeadbeef + quint32(len) + initval;
    quint32 b = a;
    quint32 c = a;
    const auto* k = static_cast<const quint8*>(key);
    while (len > 12) {
        a += word(k, 4);
        b += word(k + 4, 4);
        c += word(k + 8, 4);
        mix(a, b, c);
        len -= 12;
        k += 12;
    }
    if (len == 0)
        return c;
    a += word(k, qMin<size_t>(len, 4));
    if (len > 4)
        b += word(k + 4, qMin<size_t>(len - 4, 4));
    if (len > 8)
        c += word(k + 8, len - 8);
    final(a, b, c);
    return c;
}

TStringComparer::TStringComparer(TConvert convert, TIsEqual equal, TGetHash hash)
    : FConvert(std::move(convert))
    , FHash(std::move(hash))
    , FEqual(std::move(equal))
{
}

TStringComparer::~TStringComparer() = default;

bool TStringComparer::Equals(const QString& left, const QString& right) const
{
    const QString l = FConvert ? FConvert(left) : left;
    const QString r = FConvert ? FConvert(right) : right;
    return FEqual ? FEqual(l, r) : l == r;
}

quint32 TStringComparer::GetHashCode(const QString& value) const
{
    const QString v = FConvert ? FConvert(value) : value;
    if (FHash)
        return FHash(v);
    // UTF-16 little-endian bytes, two per character, whatever the host's byte order.
    QByteArray bytes(v.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < v.size(); ++i) {
        bytes[2 * i] = char(v[i].unicode() & 0xFF);
        bytes[2 * i + 1] = char(v[i].unicode() >> 8);
    }
    return HashLittle(bytes.constData(), size_t(bytes.size()), 0);
}

TCaseInsensitiveComparer::TCaseInsensitiveComparer(TGetHash hash, TIsEqual equal)
    : TStringComparer(&TCaseInsensitiveComparer::Convert, std::move(equal), std::move(hash))
{
}

QString TCaseInsensitiveComparer::Convert(const QString& value)
{
    return QLocale().toUpper(value);
}

} // namespace Korvex
