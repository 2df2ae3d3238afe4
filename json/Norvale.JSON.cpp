// SPDX-License-Identifier: MIT
// TJSONElement: the element cache, the read discipline, kind tests, conversions and look-ups.
#include "Norvale.JSON.h"
#include "Norvale.JSON.Internal.h"

#include "DebugOutput.h"

#include <cmath>

namespace Norvale {

void TJSONElement::TJSONElements::Add(const QString& key, std::unique_ptr<TJSONElement> element)
{
    if (ContainsKey(key))
        throw Platform::EArgumentException(QStringLiteral("Duplicates not allowed"));
    m_map.emplace(key, std::move(element));
}

TJSONElement* TJSONElement::TJSONElements::Find(const QString& key) const
{
    const auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second.get();
}

TJSONElement::TJSONElement(TJSON* root, TJSONValue* value, const QString& name)
    : Root(root)
    , JV(value)
    , FName(name)
{
}

TJSONElement::~TJSONElement() = default;

void TJSONElement::clearCache()
{
    ElementsIdx.clear();
    SubElements.reset();
    JA.reset();
    Arrays.clear();
}

bool TJSONElement::Readable()
{
    if (!JV) {
        if (Root == this) {
            static_cast<TJSON*>(this)->ensureTree();
        } else {
            m_ownValue = TJSONValue::makeObject();
            JV = m_ownValue.get();
        }
    }
    return JV && !Root->WriteOnly;
}

bool TJSONElement::Writable()
{
    Readable();
    return JV && !Root->ReadOnly;
}

void TJSONElement::CheckReadable()
{
    if (!Readable())
        throw EJSONException(QStringLiteral("JSON instance is not readable!"));
}

void TJSONElement::CheckWritable()
{
    if (!Writable())
        throw EJSONException(QStringLiteral("JSON instance is not writable!"));
}

bool TJSONElement::IsString() const
{
    return JV && JV->kind() == TJSONKind::String;
}

bool TJSONElement::IsNumber() const
{
    return JV && JV->isNumber();
}

bool TJSONElement::IsBool() const
{
    return JV && JV->isBool();
}

bool TJSONElement::IsNull() const
{
    return JV && JV->isNull();
}

bool TJSONElement::IsArray() const
{
    return JV && JV->isArray();
}

QString TJSONElement::AsString() const
{
    if (!JV || !JV->isString()) {
        const EInvalidCast error;
        // TODO: the maker's OutputDebugString(Msg, MaxLen) takes over once Korvex.Funcs has it.
        Platform::OutputDebugStringW(error.ClassName() + QStringLiteral(": ") + error.Message());
        Platform::OutputDebugStringW(QStringLiteral("  ") + ClassName());
        throw error;
    }
    return JV->text();
}

double TJSONElement::AsNumber() const
{
    if (!JV || !JV->isNumber())
        throw EInvalidCast();
    return JV->toDouble();
}

bool TJSONElement::AsBool() const
{
    if (!JV || !JV->isBool())
        throw EInvalidCast();
    return JV->boolValue();
}

QString TJSONElement::AsJSON() const
{
    return JV ? writeCompact(*JV) : QStringLiteral("{}");
}

TJSONArray* TJSONElement::AsArray()
{
    if (!JA) {
        if (!JV || !JV->isArray())
            return nullptr;
        JA = std::make_unique<TJSONArray>(Root, FName, JV);
    }
    JA->Root = Root;
    for (auto& item : JA->ElementArr)
        item->Root = Root;
    return JA.get();
}

TDateTime TJSONElement::AsDateTime() const
{
    if (!JV)
        return 0;
    if (JV->isNumber()) {
        const TDateTime moment = unixNumberToLocal(*JV);
        return std::isnan(moment) ? 0 : moment;
    }
    if (JV->isString())
        return ReadElementDateTime(JV->text());
    return 0;
}

bool TJSONElement::TryGetElement(const QString& Name, TJSONElement*& Value)
{
    Value = nullptr;
    if (JV && JV->isArray())
        throw EJSONException(
            QStringLiteral("Cannot extract simple element \"%1\" from array \"%2\"").arg(Name, FName));
    CheckReadable();
    if (SubElements) {
        if (TJSONElement* cached = SubElements->Find(Name)) {
            Value = cached;
            return true;
        }
    }
    if (!JV->isObject())
        return false;
    TJSONValue* found = JV->member(Name);
    if (!found)
        return false;
    if (!SubElements)
        SubElements = std::make_unique<TJSONElements>();
    auto element = std::make_unique<TJSONElement>(Root, found, Name);
    Value = element.get();
    SubElements->Add(Name, std::move(element));
    return true;
}

bool TJSONElement::TryGetArray(const QString& Name, TJSONArray*& Value)
{
    Value = nullptr;
    CheckReadable();
    for (auto& wrapper : Arrays) {
        if (wrapper->Name == Name) {
            wrapper->Root = Root;
            Value = wrapper.get();
            return true;
        }
    }
    TJSONValue* found = JV->findPath(Name);
    if (!found || !found->isArray())
        return false;
    Arrays.push_back(std::make_unique<TJSONArray>(Root, Name, found));
    Value = Arrays.back().get();
    return true;
}

TJSONValue* TJSONElement::lookUp(const QString& Name)
{
    CheckReadable();
    return JV->findPath(Name);
}

bool TJSONElement::TryGetString(const QString& Name, QString& Value)
{
    Value.clear();
    const TJSONValue* found = lookUp(Name);
    if (!found || !found->isString())
        return false;
    Value = found->text();
    return true;
}

bool TJSONElement::TryGetBool(const QString& Name, bool& Value)
{
    Value = false;
    const TJSONValue* found = lookUp(Name);
    if (!found || !found->isBool())
        return false;
    Value = found->boolValue();
    return true;
}

bool TJSONElement::TryGetWord(const QString& Name, Cardinal& Value)
{
    Value = 0;
    TJSONElement* element = nullptr;
    if (TryGetElement(Name, element) && element->IsString()) {
        bool ok = false;
        const uint parsed = element->JV->text().toUInt(&ok);
        if (ok)
            Value = parsed;
        return ok;
    }
    const TJSONValue* found = lookUp(Name);
    if (!found || !found->isNumber())
        return false;
    // A number that is not an integer is a conversion error here, not a miss.
    const qint64 number = numberToInt64(*found);
    if (number < 0 || number > qint64(UINT32_MAX))
        return false;
    Value = Cardinal(number);
    return true;
}

namespace {

template<typename T>
bool tryGetInteger(TJSONElement& self, const QString& Name, T& Value, qint64 low, qint64 high)
{
    Value = 0;
    TJSONElement* element = nullptr;
    if (self.TryGetElement(Name, element) && element->IsString()) {
        const std::optional<qint64> parsed = integerFromText(element->Value()->text(), low, high);
        if (parsed)
            Value = T(*parsed);
        return parsed.has_value();
    }
    self.CheckReadable();
    const TJSONValue* found = self.Value()->findPath(Name);
    if (!found || !found->isNumber())
        return false;
    const std::optional<qint64> number = found->toInt64();
    if (!number || *number < low || *number > high)
        return false;
    Value = T(*number);
    return true;
}

} // namespace

bool TJSONElement::TryGetInt(const QString& Name, Integer& Value)
{
    return tryGetInteger(*this, Name, Value, INT32_MIN, INT32_MAX);
}

bool TJSONElement::TryGetInt(const QString& Name, Cardinal& Value)
{
    return tryGetInteger(*this, Name, Value, 0, UINT32_MAX);
}

bool TJSONElement::TryGetFloat(const QString& Name, double& Value)
{
    Value = 0;
    TJSONElement* element = nullptr;
    if (TryGetElement(Name, element) && element->IsString()) {
        const std::optional<double> parsed = floatFromText(element->JV->text());
        if (parsed)
            Value = *parsed;
        return parsed.has_value();
    }
    const TJSONValue* found = lookUp(Name);
    if (!found || !found->isNumber())
        return false;
    bool ok = false;
    const double number = found->toDouble(&ok);
    if (ok)
        Value = number;
    return ok;
}

bool TJSONElement::TryGetDateTime(const QString& Name, TDateTime& Value)
{
    Value = 0;
    TJSONElement* element = nullptr;
    if (!TryGetElement(Name, element))
        return false;
    if (element->IsString()) {
        TDateTime moment = 0;
        if (!TryGetTimeStamp(element->JV->text(), moment))
            return false;
        Value = moment;
        return true;
    }
    if (element->IsNumber()) {
        // Unix time 0 and before count as no time stamp at all.
        const TDateTime moment = unixNumberToLocal(*element->JV);
        if (!(std::nearbyint(element->JV->toDouble()) > 0) || std::isnan(moment))
            return false;
        Value = moment;
        return true;
    }
    return false;
}

bool TJSONElement::TryGetDate(const QString& Name, TDate& Value)
{
    const bool found = TryGetDateTime(Name, Value);
    Value = std::trunc(Value);
    return found;
}

bool TJSONElement::TryGetTime(const QString& Name, TTime& Value)
{
    const bool found = TryGetDateTime(Name, Value);
    Value = std::fabs(Value - std::trunc(Value));
    return found;
}

TJSONElement* TJSONElement::GetElementNIL(const QString& Name)
{
    TJSONElement* element = nullptr;
    TryGetElement(Name, element);
    return element;
}

QByteArray TJSONElement::GetBytes(const QString& Name)
{
    QString text;
    return TryGetString(Name, text) ? DeMIME(text) : QByteArray();
}

Integer TJSONElement::GetIntStr(const QString& Name, Integer Default)
{
    TJSONElement* element = nullptr;
    if (!TryGetElement(Name, element))
        return Default;
    if (element->IsString()) {
        bool ok = false;
        const int parsed = element->JV->text().toInt(&ok);
        return ok ? parsed : Default;
    }
    if (element->IsNumber()) {
        const double number = element->JV->toDouble();
        if (number == std::trunc(number) && number >= INT32_MIN && number <= INT32_MAX)
            return Integer(number);
    }
    return Default;
}

Cardinal TJSONElement::GetWordStr(const QString& Name, Cardinal Default)
{
    TJSONElement* element = nullptr;
    if (!TryGetElement(Name, element))
        return Default;
    if (element->IsString()) {
        bool ok = false;
        const uint parsed = element->JV->text().toUInt(&ok);
        return ok ? parsed : Default;
    }
    if (element->IsNumber()) {
        const double number = element->JV->toDouble();
        if (number == std::trunc(number) && number >= 0 && number <= UINT32_MAX)
            return Cardinal(number);
    }
    return Default;
}

int TJSONElement::Count()
{
    CheckReadable();
    if (JV->isObject() && ElementsIdx.empty()) {
        for (const TJSONPair& pair : JV->pairs())
            ElementsIdx.push_back(GetElement(pair.Name));
    }
    return int(ElementsIdx.size());
}

TJSONElement* TJSONElement::GetChild(int Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    return ElementsIdx[size_t(Index)];
}

} // namespace Norvale
