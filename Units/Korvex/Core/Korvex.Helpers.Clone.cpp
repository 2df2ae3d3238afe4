// SPDX-License-Identifier: MIT
// Cloning of QObjects through their meta-object: invokable constructors and properties.
#include "Korvex.Helpers.h"

#include <QMetaProperty>

#include <array>

namespace Korvex::TObjectHelper {

namespace {

QString plainClassName(const QMetaObject& meta)
{
    const QString name = QString::fromLatin1(meta.className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

bool takesParent(const QMetaMethod& constructor)
{
    return constructor.parameterCount() == 1 && constructor.parameterType(0) == QMetaType::QObjectStar;
}

// Invokes constructor with args converted to its parameter types; null when they do not convert.
std::unique_ptr<QObject> construct(const QMetaObject& meta, const QMetaMethod& constructor, QVariantList args)
{
    std::array<QGenericArgument, 10> generic {};
    for (int i = 0; i < int(args.size()); ++i) {
        const QMetaType type = constructor.parameterMetaType(i);
        if (!args[i].convert(type))
            return nullptr;
        generic[i] = QGenericArgument(type.name(), args[i].constData());
    }
    return std::unique_ptr<QObject>(meta.newInstance(generic[0], generic[1], generic[2], generic[3],
        generic[4], generic[5], generic[6], generic[7], generic[8], generic[9]));
}

} // namespace

void CopyProperties(const QObject& source, QObject& target)
{
    const QMetaObject& targetMeta = *target.metaObject();
    if (!source.metaObject()->inherits(&targetMeta))
        throw Platform::EAssertionFailed(
            QStringLiteral("Source is not a ") + plainClassName(targetMeta) + QStringLiteral(" descendant!"));
    const QMetaObject& meta = *source.metaObject();
    for (int i = 0; i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        const QString name = QString::fromLatin1(property.name());
        if (!property.isReadable()) {
            OutputDebugString(QStringLiteral("Property ") + name + QStringLiteral(" not readable"));
            continue;
        }
        const int index = targetMeta.indexOfProperty(property.name());
        if (index < 0) {
            OutputDebugString(QStringLiteral("Property ") + name + QStringLiteral(" not found"));
            continue;
        }
        const QMetaProperty targetProperty = targetMeta.property(index);
        if (!targetProperty.isWritable()) {
            OutputDebugString(QStringLiteral("Property ") + name + QStringLiteral(" not writable"));
            continue;
        }
        if (targetProperty.metaType() != property.metaType()) {
            OutputDebugString(QStringLiteral("Property ") + name + QStringLiteral(": Source is ")
                + QString::fromLatin1(property.typeName()) + QStringLiteral(", Target is ")
                + QString::fromLatin1(targetProperty.typeName()));
            continue;
        }
        targetProperty.write(&target, property.read(&source));
    }
}

std::unique_ptr<QObject> Clone(const QObject* obj, const QVariantList& args)
{
    if (!IsPlausibleObject(obj))
        return nullptr;
    const QMetaObject& meta = *obj->metaObject();
    const QString className = plainClassName(meta);
    if (meta.constructorCount() == 0)
        throw ENotImplemented(
            QStringLiteral("Create method of ") + className + QStringLiteral(" is not a constructor"));
    std::unique_ptr<QObject> copy;
    if (args.isEmpty()) {
        for (int i = 0; i < meta.constructorCount() && !copy; ++i)
            if (takesParent(meta.constructor(i)))
                copy = construct(meta, meta.constructor(i), { QVariant::fromValue(obj->parent()) });
    }
    for (int i = 0; i < meta.constructorCount() && !copy; ++i)
        if (meta.constructor(i).parameterCount() == args.size() && args.size() <= 10)
            copy = construct(meta, meta.constructor(i), args);
    if (!copy) {
        const int expected = meta.constructor(0).parameterCount();
        throw Platform::EArgumentException(QStringLiteral("Constructor of ") + className
            + QStringLiteral(" expects ") + QString::number(expected)
            + Plural(expected, QStringLiteral(" parameter")) + QStringLiteral(", not ")
            + QString::number(args.size()));
    }
    CopyProperties(*obj, *copy);
    return copy;
}

} // namespace Korvex::TObjectHelper
