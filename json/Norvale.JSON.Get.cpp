// SPDX-License-Identifier: MIT
// TJSONElement: the look-ups that raise for a missing member and those that take a default.
#include "Norvale.JSON.h"

namespace Norvale {

void TJSONElement::checkNotNull(const QString& Name, const QString& typeWord)
{
    const TJSONValue* found = lookUp(Name);
    if (found && found->isNull())
        throw EJSONException(
            QStringLiteral("Cannot convert element \"%1\" from NULL to %2").arg(Name, typeWord));
}

namespace {

[[noreturn]] void notFound(const QString& Name, const char* what)
{
    throw EJSONException(QStringLiteral("Element \"%1\" not found%2").arg(Name, QString::fromLatin1(what)));
}

template<class T, class TryGet>
T orDefault(TryGet tryGet, T Default)
{
    T value {};
    return tryGet(value) ? value : Default;
}

} // namespace

template<class T, class TryGet>
T TJSONElement::getRequired(const QString& Name, const QString& typeWord, const char* what, TryGet tryGet)
{
    checkNotNull(Name, typeWord);
    T value {};
    if (!tryGet(value))
        notFound(Name, what);
    return value;
}

QString TJSONElement::GetString(const QString& Name)
{
    return getRequired<QString>(Name, QStringLiteral("String"), " or not a string element",
        [&](QString& v) { return TryGetString(Name, v); });
}

Integer TJSONElement::GetInt(const QString& Name)
{
    return getRequired<Integer>(Name, QStringLiteral("Integer"), " or not a valid integer element",
        [&](Integer& v) { return TryGetInt(Name, v); });
}

Cardinal TJSONElement::GetWord(const QString& Name)
{
    return getRequired<Cardinal>(Name, QStringLiteral("Word"), " or not a word element",
        [&](Cardinal& v) { return TryGetWord(Name, v); });
}

double TJSONElement::GetFloat(const QString& Name)
{
    return getRequired<double>(Name, QStringLiteral("Float"), " or not a valid floating point element",
        [&](double& v) { return TryGetFloat(Name, v); });
}

bool TJSONElement::GetBool(const QString& Name)
{
    return getRequired<bool>(Name, QStringLiteral("Boolean"), " or not BOOLEAN element",
        [&](bool& v) { return TryGetBool(Name, v); });
}

TDate TJSONElement::GetDate(const QString& Name)
{
    return getRequired<TDate>(Name, QStringLiteral("Date"), " or not valid Date element",
        [&](TDate& v) { return TryGetDate(Name, v); });
}

TTime TJSONElement::GetTime(const QString& Name)
{
    return getRequired<TTime>(Name, QStringLiteral("Time"), " or not valid Time element",
        [&](TTime& v) { return TryGetTime(Name, v); });
}

TDateTime TJSONElement::GetDateTime(const QString& Name)
{
    return getRequired<TDateTime>(Name, QStringLiteral("DateTime"), " or not valid DateTime element",
        [&](TDateTime& v) { return TryGetDateTime(Name, v); });
}

TJSONArray* TJSONElement::GetArray(const QString& Name)
{
    return getRequired<TJSONArray*>(Name, QStringLiteral("Array"), " or not ARRAY element",
        [&](TJSONArray*& v) { return TryGetArray(Name, v); });
}

TJSONElement* TJSONElement::GetElement(const QString& Name)
{
    TJSONElement* value = nullptr;
    if (!TryGetElement(Name, value))
        notFound(Name, "");
    return value;
}

QString TJSONElement::GetStringDef(const QString& Name, const QString& Default)
{
    return orDefault<QString>([&](QString& v) { return TryGetString(Name, v); }, Default);
}

Integer TJSONElement::GetIntDef(const QString& Name, Integer Default)
{
    return orDefault<Integer>([&](Integer& v) { return TryGetInt(Name, v); }, Default);
}

Cardinal TJSONElement::GetWordDef(const QString& Name, Cardinal Default)
{
    return orDefault<Cardinal>([&](Cardinal& v) { return TryGetWord(Name, v); }, Default);
}

double TJSONElement::GetFloatDef(const QString& Name, double Default)
{
    return orDefault<double>([&](double& v) { return TryGetFloat(Name, v); }, Default);
}

bool TJSONElement::GetBoolDef(const QString& Name, bool Default)
{
    return orDefault<bool>([&](bool& v) { return TryGetBool(Name, v); }, Default);
}

TDate TJSONElement::GetDateDef(const QString& Name, TDate Default)
{
    return orDefault<TDate>([&](TDate& v) { return TryGetDate(Name, v); }, Default);
}

TTime TJSONElement::GetTimeDef(const QString& Name, TTime Default)
{
    return orDefault<TTime>([&](TTime& v) { return TryGetTime(Name, v); }, Default);
}

TDateTime TJSONElement::GetDateTimeDef(const QString& Name, TDateTime Default)
{
    return orDefault<TDateTime>([&](TDateTime& v) { return TryGetDateTime(Name, v); }, Default);
}

} // namespace Norvale
