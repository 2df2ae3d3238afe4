// SPDX-License-Identifier: MIT
// Extension operations on objects (monitor locks, class tests, casts, cloning), streams, byte
// arrays, string arrays and lists, sizes and numbers.
#pragma once

#include "Korvex.Funcs.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <type_traits>

namespace Korvex {

// The default time-out of TObjectHelper::Lock in milliseconds: wait without end.
inline constexpr quint32 LockWait = 0xFFFFFFFF;

// Unlock of an object whose monitor the calling thread does not hold.
class EMonitorLockException : public Platform::Exception
{
public:
    using Platform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EMonitorLockException"); }
};

// An operation the object's class does not provide.
class ENotImplemented : public Platform::Exception
{
public:
    using Platform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ENotImplemented"); }
};

namespace TObjectHelper {

// Every object has a monitor, found by its address: re-entrant for the thread that holds it,
// other threads wait. A monitor needs no set-up and is forgotten when nobody holds or awaits
// it. Callers pair each successful Lock or TryLock with one Unlock.

// TryLock(obj, LockWait): waits as long as it takes.
bool Lock(const void* obj);
// Enters obj's monitor, waiting at most timeout milliseconds (LockWait: without end); true
// when entered.
bool TryLock(const void* obj, quint32 timeout);
// Enters obj's monitor only when that is possible at once.
bool TryLock(const void* obj);
// Leaves obj's monitor, one level. Raises EMonitorLockException "Object lock not owned" when
// the calling thread does not hold it.
void Unlock(const void* obj);

// Class tests under two names: false for no object or an implausible address, else whether
// obj is of the class or derived from it.
inline bool IsKindOf(const QObject* obj, const QMetaObject& cls)
{
    return Korvex::IsKindOf(obj, cls);
}
inline bool IsClass(const QObject* obj, const QMetaObject& cls)
{
    return Korvex::IsKindOf(obj, cls);
}
template<class T, class U>
bool IsKindOf(const U* obj)
{
    return Korvex::IsKindOf<T>(obj);
}
template<class T, class U>
bool IsClass(const U* obj)
{
    return Korvex::IsKindOf<T>(obj);
}

// obj as T when it is one, else null.
template<class T, class U>
T* CastAs(U* obj)
{
    if (!Korvex::IsKindOf<T>(obj))
        return nullptr;
    if constexpr (std::is_base_of_v<QObject, T> && std::is_base_of_v<QObject, U>)
        return qobject_cast<T*>(obj);
    else
        return dynamic_cast<T*>(obj);
}

// A new object of obj's class through its invokable constructors (Q_INVOKABLE), with obj's
// writable properties copied into it; see Korvex.Helpers.Clone.cpp. Without arguments a
// constructor taking the parent is used first, and the copy gets obj's parent. Null for no
// object. Raises ENotImplemented "Create method of <class> is not a constructor" for a
// class without invokable constructors, and EArgumentException "Constructor of <class> expects
// N parameters, not M" when none takes as many arguments as given.
std::unique_ptr<QObject> Clone(const QObject* obj, const QVariantList& args = {});

// Copies every property of source that target can write, when the types agree; reports the
// others on the debugger output. Raises EAssertionFailed "Source is not a <class> descendant!"
// when source is not of target's class.
void CopyProperties(const QObject& source, QObject& target);

} // namespace TObjectHelper

// The general object operations as a class's own methods, for the library's classes that are
// not QObjects: class Name : public TObjectOperations<Name>. With debugOut each lock step is
// traced on the debugger output.
template<class Self>
class TObjectOperations
{
public:
    template<class T>
    bool IsKindOf() const
    {
        if constexpr (std::is_base_of_v<T, Self>)
            return IsPlausibleObject(self());
        else if constexpr (std::is_polymorphic_v<Self>)
            return Korvex::IsKindOf<T>(self());
        else
            return false;
    }
    template<class T>
    bool IsClass() const
    {
        return IsKindOf<T>();
    }
    bool Lock(bool debugOut = false) const { return traced("Lock", TObjectHelper::Lock(self()), debugOut); }
    bool TryLock(bool debugOut = false) const
    {
        return traced("TryLock", TObjectHelper::TryLock(self()), debugOut);
    }
    bool TryLock(quint32 timeout, bool debugOut) const
    {
        return traced("TryLock", TObjectHelper::TryLock(self(), timeout), debugOut);
    }
    void Unlock(bool debugOut = false) const
    {
        TObjectHelper::Unlock(self());
        traced("Unlock", true, debugOut);
    }

private:
    const Self* self() const { return static_cast<const Self*>(this); }
    bool traced(const char* operation, bool done, bool debugOut) const
    {
        if (debugOut)
            OutputDebugString(QLatin1String(operation) + QStringLiteral(" $")
                + QString::number(quintptr(self()), 16).toUpper() + (done ? QString() : QStringLiteral(" failed")));
        return done;
    }
};

namespace TNativeIntHelper {
inline bool Between(qint32 value, qint32 lo, qint32 hi)
{
    return lo <= value && value <= hi;
}
// Optional leading blanks and sign, then decimal digits, or hexadecimal digits after "$" or
// "0x" (which may give any 32-bit pattern). On failure value is 0 and the answer false.
bool TryParse(const QString& s, qint32& value);
bool TryParse(qint32& value, const QString& s);
} // namespace TNativeIntHelper

namespace TCardinalHelper2 {
inline bool Between(quint32 value, quint32 lo, quint32 hi)
{
    return lo <= value && value <= hi;
}
// The 64-bit form of TNativeIntHelper::TryParse, accepted only from 0 to 4294967295.
bool TryParse(const QString& s, quint32& value);
bool TryParse(quint32& value, const QString& s);
} // namespace TCardinalHelper2

namespace TInt64Helper {
// TNativeIntHelper::TryParse for 64-bit values.
bool TryParse(const QString& s, qint64& value);
} // namespace TInt64Helper

namespace TExtendedHelper {
// A floating value in the user's locale, every "." and "," taken as its decimal separator;
// no thousands separators. On failure value is 0 and the answer false.
bool TryParse(const QString& s, double& value);
bool TryParse(double& value, const QString& s);
} // namespace TExtendedHelper

namespace TSizeHelper {
void Clear(QSize& size);
// Width or height below 1.
bool IsEmpty(const QSize& size);
bool IsZero(const QSize& size);
// The factor that fits size into w by h (a limit of 0 leaves that side free); 1 for an empty size.
double Scale(const QSize& size, int w, int h);
// size fitted into w by h keeping its shape; without allowBigger it never grows. A side of 0
// leaves size as it is. Raises ERangeError for a negative size or a result past 32 bits.
QSize NewSize(const QSize& size, int w, int h, bool allowBigger = true);
// size scaled by the smaller factor of w and h (a 0 leaves that side free); an empty size gives
// the box itself. Without allowBigger a size that would grow stays as it is.
QSize ReSize(const QSize& size, int w, int h, bool allowBigger);
} // namespace TSizeHelper

// A dynamic array of strings.
using TStringDynArray = QStringList;

namespace TStrArrHelper {
inline int Count(const TStringDynArray& a)
{
    return int(a.size());
}
inline int GetLENGTH(const TStringDynArray& a)
{
    return int(a.size());
}
inline int GetHIGH(const TStringDynArray& a)
{
    return int(a.size()) - 1;
}
void SetLENGTH(TStringDynArray& a, int n);
inline void Clear(TStringDynArray& a)
{
    a.clear();
}
// Whether an element equals value, exactly or ignoring the case of ASCII letters.
bool Contains(const TStringDynArray& a, const QString& value, bool ignoreCase);
// Adds value at the end; answers its index.
int Append(TStringDynArray& a, const QString& value);
// Appends value unless an element equals it ignoring case.
void Add(TStringDynArray& a, const QString& value);
inline QString Join(const TStringDynArray& a, const QString& sep)
{
    return a.join(sep);
}
} // namespace TStrArrHelper

namespace TStringsHelper {
// Adds each of values to the list, in order.
void Add(QStringList& list, const QStringList& values);
} // namespace TStringsHelper

// A dynamic array of bytes; 8-bit texts are byte arrays too.
using TBytes = QByteArray;

namespace TBytesHelper {
// A copy of len bytes at data; empty for no data.
TBytes Create(const void* data, qsizetype len);
// The whole stream, its position kept. Raises ERangeError for 4 GiB or more.
TBytes Create(Platform::TStream& stream);
inline int Count(const TBytes& b)
{
    return int(b.size());
}
inline int GetLength(const TBytes& b)
{
    return int(b.size());
}
inline int HIGH(const TBytes& b)
{
    return int(b.size()) - 1;
}
inline void SetLength(TBytes& b, int n)
{
    b.resize(qMax(n, 0));
}
inline void Clear(TBytes& b)
{
    b.clear();
}
inline bool ValidIndex(const TBytes& b, qsizetype i)
{
    return 0 <= i && i < b.size();
}
inline bool EQ(const TBytes& a, const TBytes& other)
{
    return Korvex::EQ(a, other);
}
// The len bytes at offset equal those at data; false when they do not all lie inside b.
bool Match(const TBytes& b, qsizetype offset, const void* data, qsizetype len);
// True for len 0; false for no data or a shorter array; else Match(b, 0, data, len).
bool StartsWith(const TBytes& b, const void* data, qsizetype len);
bool StartsWith(const TBytes& b, const QByteArray& text);
// The lowest offset of text in b, -1 when none.
int IndexOf(const TBytes& b, const QByteArray& text);
inline bool Contains(const TBytes& b, const QByteArray& text)
{
    return ValidIndex(b, IndexOf(b, text));
}
} // namespace TBytesHelper

namespace TStreamHelper {
// A new memory stream holding bytes, at position 0.
std::unique_ptr<Platform::TMemoryStream> Create(const TBytes& bytes);
// Empty for no stream, else TBytesHelper::Create(*stream).
TBytes AsBytes(Platform::TStream* stream);
// Empties the stream (size 0); answers it.
Platform::TStream* Clear(Platform::TStream* stream);
bool IsEmpty(const Platform::TStream* stream);
// Position 0; answers the stream.
Platform::TStream* Reset(Platform::TStream* stream);
// Reads up to buffer's length into it; answers the count read.
qint64 Read(Platform::TStream& stream, QByteArray& buffer);
// Writes the whole buffer; answers the count written.
qint64 Write(Platform::TStream& stream, const QByteArray& buffer);
} // namespace TStreamHelper

} // namespace Korvex
