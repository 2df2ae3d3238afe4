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

} // namespace

QString TJSONElement::GetString(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("String"));
    QString value;
    if (!TryGetString(Name, value))
        notFound(Name, " or not a string element");
    return value;
}

Integer TJSONElement::GetInt(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("Integer"));
    Integer value = 0;
    if (!TryGetInt(Name, value))
        notFound(Name, " or not a valid integer element");
    return value;
}

Cardinal TJSONElement::GetWord(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("Word"));
    Cardinal value = 0;
    if (!TryGetWord(Name, value))
        notFound(Name, " or not a word element");
    return value;
}

double TJSONElement::GetFloat(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("Float"));
    double value = 0;
    if (!TryGetFloat(Name, value))
        notFound(Name, " or not a valid floating point element");
    return value;
}

bool TJSONElement::GetBool(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("Boolean"));
    bool value = false;
    if (!TryGetBool(Name, value))
        notFound(Name, " or not BOOLEAN element");
    return value;
}

TDate TJSONElement::GetDate(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("Date"));
    TDate value = 0;
    if (!TryGetDate(Name, value))
        notFound(Name, " or not valid Date element");
    return value;
}

TTime TJSONElement::GetTime(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("Time"));
    TTime value = 0;
    if (!TryGetTime(Name, value))
        notFound(Name, " or not valid Time element");
    return value;
}

TDateTime TJSONElement::GetDateTime(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("DateTime"));
    TDateTime value = 0;
    if (!TryGetDateTime(Name, value))
        notFound(Name, " or not valid DateTime element");
    return value;
}

TJSONArray* TJSONElement::GetArray(const QString& Name)
{
    checkNotNull(Name, QStringLiteral("Array"));
    TJSONArray* value = nullptr;
    if (!TryGetArray(Name, value))
        notFound(Name, " or not ARRAY element");
    return value;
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
    QString value;
    return TryGetString(Name, value) ? value : Default;
}

Integer TJSONElement::GetIntDef(const QString& Name, Integer Default)
{
    Integer value = 0;
    return TryGetInt(Name, value) ? value : Default;
}

Cardinal TJSONElement::GetWordDef(const QString& Name, Cardinal Default)
{
    Cardinal value = 0;
    return TryGetWord(Name, value) ? value : Default;
}

double TJSONElement::GetFloatDef(const QString& Name, double Default)
{
    double value = 0;
    return TryGetFloat(Name, value) ? value : Default;
}

bool TJSONElement::GetBoolDef(const QString& Name, bool Default)
{
    bool value = false;
    return TryGetBool(Name, value) ? value : Default;
}

TDate TJSONElement::GetDateDef(const QString& Name, TDate Default)
{
    TDate value = 0;
    return TryGetDate(Name, value) ? value : Default;
}

TTime TJSONElement::GetTimeDef(const QString& Name, TTime Default)
{
    TTime value = 0;
    return TryGetTime(Name, value) ? value : Default;
}

TDateTime TJSONElement::GetDateTimeDef(const QString& Name, TDateTime Default)
{
    TDateTime value = 0;
    return TryGetDateTime(Name, value) ? value : Default;
}

} // namespace Norvale
