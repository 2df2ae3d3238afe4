// SPDX-License-Identifier: MIT
// TJSONElement's Add... operations and the array wrapper TJSONArray.
#include "Norvale.JSON.Internal.h"
#include "Norvale.JSON.h"

#include <cmath>

namespace Norvale {

namespace {

// The name of an unnamed child: the currency sign and a running number.
QString unnamedKey(qsizetype number)
{
    return QChar(0x00A4) + QString::number(number);
}

std::unique_ptr<TJSONValue> currencyValue(Currency value)
{
    // Exact decimal text of the fixed-point amount, without trailing zeros.
    const bool negative = value.Value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value.Value) : quint64(value.Value);
    QString text = QString::number(magnitude / 10000);
    const quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    if (negative)
        text.prepend(u'-');
    return TJSONValue::makeNumberText(text);
}

std::unique_ptr<TJSONValue> numberFromLine(const QString& line)
{
    const std::optional<double> value = localeToDouble(withDecimalSeparator(line));
    if (!value)
        throw Platform::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(line));
    return TJSONValue::makeFloat(*value);
}

} // namespace

TJSONValue& TJSONElement::writableObject()
{
    CheckWritable();
    if (!JV->isObject())
        throw EJSONException(QStringLiteral("JSON instance is not writable!"));
    return *JV;
}

TJSONElement* TJSONElement::addValue(const QString& Name, std::unique_ptr<TJSONValue> value)
{
    writableObject().addPair(Name, std::move(value));
    return this;
}

TJSONElement* TJSONElement::AddString(const QString& Name, const QString& Value)
{
    return addValue(Name, TJSONValue::makeString(Value));
}

TJSONElement* TJSONElement::AddInt(const QString& Name, Integer Value)
{
    return AddFloat(Name, Value);
}

TJSONElement* TJSONElement::AddInt64(const QString& Name, qint64 Value)
{
    return AddFloat(Name, double(Value));
}

TJSONElement* TJSONElement::AddFloat(const QString& Name, double Value)
{
    return addValue(Name, TJSONValue::makeFloat(Value));
}

TJSONElement* TJSONElement::AddCurrency(const QString& Name, Currency Value)
{
    return addValue(Name, currencyValue(Value));
}

TJSONElement* TJSONElement::AddWord(const QString& Name, Cardinal Value)
{
    return addValue(Name, TJSONValue::makeUnsigned(Value));
}

TJSONElement* TJSONElement::AddBool(const QString& Name, bool Value)
{
    return addValue(Name, TJSONValue::makeBool(Value));
}

TJSONElement* TJSONElement::AddDateTime(
    const QString& Name, TDateTime Value, bool IsUTC, bool InclDate, bool InclTime)
{
    CheckWritable();
    return AddString(Name, ISO8601(Value, IsUTC, false, true, InclDate, InclTime));
}

TJSONElement* TJSONElement::AddDate(const QString& Name, TDate Value)
{
    return AddDateTime(Name, Value, false, true, false);
}

TJSONElement* TJSONElement::AddTime(const QString& Name, TTime Value)
{
    return AddDateTime(Name, Value, false, false, true);
}

void TJSONElement::AddNull(const QString& Name)
{
    addValue(Name, TJSONValue::makeNull());
}

TJSONElement* TJSONElement::AddBytes(const QString& Name, const void* Data, Cardinal Length)
{
    return AddString(Name, MIME(Data, Length));
}

TJSONElement* TJSONElement::AddBytes(const QString& Name, const QByteArray& Data)
{
    return AddString(Name, MIME(Data));
}

TJSONElement* TJSONElement::AddElement(const QString& Name)
{
    TJSONValue& object = writableObject();
    if (!SubElements)
        SubElements = std::make_unique<TJSONElements>();
    const QString key = Name.isEmpty() ? unnamedKey(SubElements->Count()) : Name;
    // Refused before the tree changes, so a failed add leaves no orphan member behind.
    if (SubElements->ContainsKey(key))
        throw Platform::EArgumentException(QStringLiteral("Duplicates not allowed"));
    TJSONValue* value = object.addPair(Name, TJSONValue::makeObject());
    auto element = std::make_unique<TJSONElement>(Root, value, Name);
    TJSONElement* result = element.get();
    Root->WriteOnly = true;
    SubElements->Add(key, std::move(element));
    return result;
}

TJSONArray* TJSONElement::addArrayValue(const QString& Name, std::unique_ptr<TJSONValue> array)
{
    TJSONValue* value = writableObject().addPair(Name, std::move(array));
    Arrays.push_back(std::make_unique<TJSONArray>(Root, Name, value));
    Root->WriteOnly = true;
    return Arrays.back().get();
}

TJSONArray* TJSONElement::AddArray(const QString& Name)
{
    return addArrayValue(Name, TJSONValue::makeArray());
}

TJSONArray* TJSONElement::AddArray(const QString& Name, const QStringList& Values)
{
    CheckWritable();
    auto array = TJSONValue::makeArray();
    for (const QString& value : Values)
        array->addItem(TJSONValue::makeString(value));
    return addArrayValue(Name, std::move(array));
}

TJSONArray* TJSONElement::AddArray(const QString& Name, const QList<Cardinal>& Values)
{
    CheckWritable();
    auto array = TJSONValue::makeArray();
    for (const Cardinal value : Values)
        array->addItem(TJSONValue::makeUnsigned(value));
    return addArrayValue(Name, std::move(array));
}

TJSONArray* TJSONElement::AddArray(const QString& Name, const QList<Integer>& Values)
{
    CheckWritable();
    auto array = TJSONValue::makeArray();
    for (const Integer value : Values)
        array->addItem(TJSONValue::makeInteger(value));
    return addArrayValue(Name, std::move(array));
}

TJSONArray* TJSONElement::AddArray(const QString& Name, const QList<double>& Values)
{
    CheckWritable();
    auto array = TJSONValue::makeArray();
    for (const double value : Values)
        array->addItem(TJSONValue::makeFloat(value));
    return addArrayValue(Name, std::move(array));
}

void TJSONElement::AddStringArray(const QString& Name, const QStringList& Values)
{
    CheckWritable();
    auto array = TJSONValue::makeArray();
    for (const QString& value : Values)
        array->addItem(TJSONValue::makeString(value));
    writableObject().addPair(Name, std::move(array));
}

void TJSONElement::AddIntegerArray(const QString& Name, const QStringList& Values)
{
    AddFloatArray(Name, Values);
}

void TJSONElement::AddFloatArray(const QString& Name, const QStringList& Values)
{
    CheckWritable();
    // Built apart and attached whole: a line that does not convert leaves the element as it was.
    auto array = TJSONValue::makeArray();
    for (const QString& line : Values)
        array->addItem(numberFromLine(line));
    writableObject().addPair(Name, std::move(array));
}

TJSONArray::TJSONArray(TJSON* root, const QString& name, TJSONValue* array)
    : Root(root)
    , Name(name)
    , JA(array)
{
    if (JA) {
        for (size_t i = 0; i < JA->items().size(); ++i)
            ElementArr.push_back(std::make_unique<TJSONElement>(root, JA->item(i), QString()));
    }
}

TJSONArray::~TJSONArray() = default;

int TJSONArray::Count() const
{
    return JA ? int(ElementArr.size()) : 0;
}

TJSONElement* TJSONArray::GetItem(int Index)
{
    if (Index < 0 || Index >= Count())
        throw Platform::EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    TJSONElement* item = ElementArr[size_t(Index)].get();
    item->Root = Root;
    return item;
}

TJSONElement* TJSONArray::Add(const QString& Name)
{
    Root->CheckWritable();
    const QString name = Name.isEmpty() ? unnamedKey(Count()) : Name;
    return Add(name, std::make_unique<TJSONElement>(Root, nullptr, name));
}

TJSONElement* TJSONArray::Add(const QString& Name, std::unique_ptr<TJSONElement> E)
{
    Root->CheckWritable();
    if (!JA)
        throw EJSONException(QStringLiteral("JSON instance is not writable!"));
    E->FName = Name;
    E->JV = JA->addItem(TJSONValue::makeObject());
    E->Root = Root;
    ElementArr.push_back(std::move(E));
    return ElementArr.back().get();
}

} // namespace Norvale
