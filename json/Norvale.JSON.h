// SPDX-License-Identifier: MIT
// Norvale.JSON: a typed, name-based element model over JSON text. A document (TJSON) is the
// root element; every object inside it is reached as a TJSONElement, every array as a
// TJSONArray whose items are again elements. A document is either read (after a load) or
// built (with the Add... operations), never both.
#pragma once

#include "Norvale.JSON.Value.h"

#include "DateTime.h"
#include "Exceptions.h"

#include <QByteArray>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Platform {
class TEncoding;
class TStream;
class TMemoryStream;
} // namespace Platform

namespace Norvale {

using Platform::TDate;
using Platform::TDateTime;
using Platform::TTime;
using Cardinal = quint32;
using Integer = qint32;

// Misuse and failed typed reads.
class EJSONException : public Platform::Exception
{
public:
    using Platform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EJSONException"); }
};

// Text that does not parse.
class EJSONParseException : public EJSONException
{
public:
    using EJSONException::EJSONException;
    QString ClassName() const override { return QStringLiteral("EJSONParseException"); }
};

// A value read as a kind it is not (a boolean as a string, a string as a number).
// TODO: belongs beside the other exception kinds in platform/rtl once it has a second user.
class EInvalidCast : public Platform::Exception
{
public:
    EInvalidCast()
        : Platform::Exception(QStringLiteral("Invalid class typecast"))
    {
    }
    QString ClassName() const override { return QStringLiteral("EInvalidCast"); }
};

// A fixed-point amount in ten-thousandths, as currencies are counted.
struct Currency
{
    qint64 Value = 0;
};

class TJSON;
class TJSONArray;

class TJSONElement
{
public:
    // Member name -> element; owns its elements, keys compared exactly. Adding a key that is
    // present raises Platform::EArgumentException "Duplicates not allowed".
    class TJSONElements
    {
    public:
        void Add(const QString& key, std::unique_ptr<TJSONElement> element);
        TJSONElement* Find(const QString& key) const;
        bool ContainsKey(const QString& key) const { return m_map.count(key) != 0; }
        qsizetype Count() const { return qsizetype(m_map.size()); }

    private:
        std::unordered_map<QString, std::unique_ptr<TJSONElement>> m_map;
    };

    TJSONElement(TJSON* root, TJSONValue* value, const QString& name);
    TJSONElement(const TJSONElement&) = delete;
    TJSONElement& operator=(const TJSONElement&) = delete;
    virtual ~TJSONElement();

    virtual void CheckWritable();
    virtual void CheckReadable();
    virtual QString ClassName() const { return QStringLiteral("TJSONElement"); }

    const QString& Name() const { return FName; }
    QString ToJSON() const { return AsJSON(); }
    TJSONElement* Elements(int Index) { return GetChild(Index); }
    // The value this element stands for (not owned); the cache of elements by name.
    TJSONValue* Value() const { return JV; }
    const TJSONElements* SubElementsCache() const { return SubElements.get(); }

    bool IsString() const;
    bool IsNumber() const;
    bool IsBool() const;
    bool IsNull() const;
    bool IsArray() const;
    QString AsString() const;
    double AsNumber() const;
    bool AsBool() const;
    QString AsJSON() const;
    TJSONArray* AsArray();
    TDateTime AsDateTime() const;

    bool TryGetElement(const QString& Name, TJSONElement*& Value);
    bool TryGetArray(const QString& Name, TJSONArray*& Value);
    bool TryGetString(const QString& Name, QString& Value);
    bool TryGetBool(const QString& Name, bool& Value);
    bool TryGetWord(const QString& Name, Cardinal& Value);
    bool TryGetInt(const QString& Name, Integer& Value);
    bool TryGetInt(const QString& Name, Cardinal& Value);
    bool TryGetFloat(const QString& Name, double& Value);
    bool TryGetDateTime(const QString& Name, TDateTime& Value);
    bool TryGetDate(const QString& Name, TDate& Value);
    bool TryGetTime(const QString& Name, TTime& Value);

    QString GetString(const QString& Name);
    Integer GetInt(const QString& Name);
    Cardinal GetWord(const QString& Name);
    double GetFloat(const QString& Name);
    bool GetBool(const QString& Name);
    TDate GetDate(const QString& Name);
    TTime GetTime(const QString& Name);
    TDateTime GetDateTime(const QString& Name);
    TJSONArray* GetArray(const QString& Name);
    TJSONElement* GetElement(const QString& Name);

    QString GetStringDef(const QString& Name, const QString& Default);
    Integer GetIntDef(const QString& Name, Integer Default);
    Cardinal GetWordDef(const QString& Name, Cardinal Default);
    double GetFloatDef(const QString& Name, double Default);
    bool GetBoolDef(const QString& Name, bool Default);
    TDate GetDateDef(const QString& Name, TDate Default);
    TTime GetTimeDef(const QString& Name, TTime Default);
    TDateTime GetDateTimeDef(const QString& Name, TDateTime Default);
    QString GetString(const QString& Name, const QString& Default) { return GetStringDef(Name, Default); }
    Integer GetInt(const QString& Name, Integer Default) { return GetIntDef(Name, Default); }
    Cardinal GetWord(const QString& Name, Cardinal Default) { return GetWordDef(Name, Default); }
    double GetFloat(const QString& Name, double Default) { return GetFloatDef(Name, Default); }
    bool GetBool(const QString& Name, bool Default) { return GetBoolDef(Name, Default); }
    // TDate, TTime and TDateTime share one type here: the date-time reading stands for all three.
    TDateTime GetDateTime(const QString& Name, TDateTime Default) { return GetDateTimeDef(Name, Default); }
    TJSONElement* GetElementNIL(const QString& Name);
    QByteArray GetBytes(const QString& Name);

    Integer GetIntStr(const QString& Name, Integer Default);
    Cardinal GetWordStr(const QString& Name, Cardinal Default);

    int Count();
    int HIGH() { return Count() - 1; }
    TJSONElement* GetChild(int Index);

    TJSONElement* AddString(const QString& Name, const QString& Value);
    TJSONElement* AddInt(const QString& Name, Integer Value);
    TJSONElement* AddInt64(const QString& Name, qint64 Value);
    TJSONElement* AddFloat(const QString& Name, double Value);
    TJSONElement* AddCurrency(const QString& Name, Currency Value);
    TJSONElement* AddWord(const QString& Name, Cardinal Value);
    TJSONElement* AddBool(const QString& Name, bool Value);
    TJSONElement* AddDateTime(
        const QString& Name, TDateTime Value, bool IsUTC = false, bool InclDate = true, bool InclTime = true);
    TJSONElement* AddDate(const QString& Name, TDate Value);
    TJSONElement* AddTime(const QString& Name, TTime Value);
    void AddNull(const QString& Name);
    TJSONElement* AddBytes(const QString& Name, const void* Data, Cardinal Length);
    TJSONElement* AddBytes(const QString& Name, const QByteArray& Data);
    TJSONElement* AddElement(const QString& Name);
    TJSONArray* AddArray(const QString& Name);
    TJSONArray* AddArray(const QString& Name, const QStringList& Values);
    TJSONArray* AddArray(const QString& Name, const QList<Cardinal>& Values);
    TJSONArray* AddArray(const QString& Name, const QList<Integer>& Values);
    TJSONArray* AddArray(const QString& Name, const QList<double>& Values);
    void AddStringArray(const QString& Name, const QStringList& Values);
    void AddIntegerArray(const QString& Name, const QStringList& Values);
    void AddFloatArray(const QString& Name, const QStringList& Values);

    TJSONElement* Add(const QString& Name, const QString& Value) { return AddString(Name, Value); }
    TJSONElement* Add(const QString& Name, const char* Value)
    {
        return AddString(Name, QString::fromUtf8(Value));
    }
    TJSONElement* Add(const QString& Name, qint64 Value) { return AddInt64(Name, Value); }
    TJSONElement* Add(const QString& Name, Integer Value) { return AddInt(Name, Value); }
    TJSONElement* Add(const QString& Name, Currency Value) { return AddCurrency(Name, Value); }
    TJSONElement* Add(const QString& Name, double Value) { return AddFloat(Name, Value); }
    TJSONElement* Add(const QString& Name, Cardinal Value) { return AddWord(Name, Value); }
    TJSONElement* Add(const QString& Name, bool Value) { return AddBool(Name, Value); }
    TJSONElement* Add(const QString& Name, const QByteArray& Value) { return AddBytes(Name, Value); }
    TJSONElement* Add(const QString& Name, const void* Data, Cardinal Length)
    {
        return AddBytes(Name, Data, Length);
    }
    TJSONElement* Add(const QString& Name, TDateTime Value, bool IsUTC)
    {
        return AddDateTime(Name, Value, IsUTC, true, true);
    }

protected:
    friend class TJSONArray;
    friend class TJSON;

    bool Readable();
    bool Writable();
    // The object members are added to; raises "not writable" when there is none.
    TJSONValue& writableObject();
    TJSONElement* addValue(const QString& Name, std::unique_ptr<TJSONValue> value);
    TJSONArray* addArrayValue(const QString& Name, std::unique_ptr<TJSONValue> array);
    TJSONValue* lookUp(const QString& Name);
    // Raises "Cannot convert element ... from NULL to <typeWord>" for a null member.
    void checkNotNull(const QString& Name, const QString& typeWord);
    // The member read by tryGet; raises for NULL and for a member that is missing or unreadable.
    template<class T, class TryGet>
    T getRequired(const QString& Name, const QString& typeWord, const char* what, TryGet tryGet);
    void clearCache();

    TJSON* Root;
    TJSONValue* JV;
    std::unique_ptr<TJSONArray> JA;
    std::vector<std::unique_ptr<TJSONArray>> Arrays;
    std::unique_ptr<TJSONElements> SubElements;
    std::vector<TJSONElement*> ElementsIdx;
    QString FName;
    // The empty object made for an element that stood for nothing.
    std::unique_ptr<TJSONValue> m_ownValue;
};

class TJSONArray
{
public:
    class TEnumerator
    {
    public:
        explicit TEnumerator(TJSONArray* array)
            : ARR(array)
        {
        }
        bool MoveNext() { return ++Index <= ARR->HIGH(); }
        TJSONElement* Current() const { return ARR->GetItem(Index); }

        TJSONArray* ARR;
        int Index = -1;
    };

    // Range-for over the items.
    class Iterator
    {
    public:
        Iterator(TJSONArray* array, int index)
            : m_array(array)
            , m_index(index)
        {
        }
        TJSONElement* operator*() const { return m_array->GetItem(m_index); }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        TJSONArray* m_array;
        int m_index;
    };

    TJSONArray(TJSON* root, const QString& name, TJSONValue* array);
    TJSONArray(const TJSONArray&) = delete;
    TJSONArray& operator=(const TJSONArray&) = delete;
    ~TJSONArray();

    int Count() const;
    int HIGH() const { return Count() - 1; }
    bool IsEmpty() const { return Count() == 0; }
    // The item at Index, 0..HIGH; any other index raises EArgumentOutOfRangeException.
    TJSONElement* GetItem(int Index);
    TJSONElement* Elements(int Index) { return GetItem(Index); }
    TEnumerator GetEnumerator() { return TEnumerator(this); }
    Iterator begin() { return Iterator(this, 0); }
    Iterator end() { return Iterator(this, Count()); }

    TJSONElement* Add(const QString& Name = QString());
    TJSONElement* Add(std::unique_ptr<TJSONElement> E) { return Add(QString(), std::move(E)); }
    TJSONElement* Add(const QString& Name, std::unique_ptr<TJSONElement> E);

    TJSON* Root;
    QString Name;
    TJSONValue* JA;
    std::vector<std::unique_ptr<TJSONElement>> ElementArr;
};

} // namespace Norvale

#include "Norvale.JSON.Document.h"
