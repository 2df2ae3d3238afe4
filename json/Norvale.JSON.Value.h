// SPDX-License-Identifier: MIT
// The JSON value tree under the element layer: objects as ordered pairs whose names may
// repeat, arrays, strings, numbers (kept as their text, so a number is a kind of string),
// booleans and null. Parsed through nlohmann-json's SAX interface; written compact or
// indented by our own writers.
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Norvale {

// Limits for outside input: deeper nesting or longer texts do not parse.
inline constexpr int MaxJSONDepth = 512;
inline constexpr qsizetype MaxJSONTextLength = qsizetype(256) * 1024 * 1024;

enum class TJSONKind : std::uint8_t { Object, Array, String, Number, Bool, Null };

class TJSONValue;

struct TJSONPair
{
    QString Name;
    std::unique_ptr<TJSONValue> Value;
};

// One value. Values are always held through std::unique_ptr, so the element layer may keep
// plain pointers to them while their containers grow.
class TJSONValue
{
public:
    explicit TJSONValue(TJSONKind kind)
        : m_kind(kind)
    {
    }
    TJSONValue(const TJSONValue&) = delete;
    TJSONValue& operator=(const TJSONValue&) = delete;

    static std::unique_ptr<TJSONValue> makeObject()
    {
        return std::make_unique<TJSONValue>(TJSONKind::Object);
    }
    static std::unique_ptr<TJSONValue> makeArray() { return std::make_unique<TJSONValue>(TJSONKind::Array); }
    static std::unique_ptr<TJSONValue> makeString(QString text);
    // A number from its JSON text, which the caller has made valid.
    static std::unique_ptr<TJSONValue> makeNumberText(QString text);
    static std::unique_ptr<TJSONValue> makeInteger(qint64 value);
    static std::unique_ptr<TJSONValue> makeUnsigned(quint64 value);
    // Integral doubles below 2^63 in magnitude as plain integers, others in the general
    // format; NaN and the infinities, which JSON cannot hold, as null.
    static std::unique_ptr<TJSONValue> makeFloat(double value);
    static std::unique_ptr<TJSONValue> makeBool(bool value);
    static std::unique_ptr<TJSONValue> makeNull() { return std::make_unique<TJSONValue>(TJSONKind::Null); }

    TJSONKind kind() const { return m_kind; }
    bool isObject() const { return m_kind == TJSONKind::Object; }
    bool isArray() const { return m_kind == TJSONKind::Array; }
    // Strings and numbers: a number is a kind of string.
    bool isString() const { return m_kind == TJSONKind::String || m_kind == TJSONKind::Number; }
    bool isNumber() const { return m_kind == TJSONKind::Number; }
    bool isBool() const { return m_kind == TJSONKind::Bool; }
    bool isNull() const { return m_kind == TJSONKind::Null; }

    // A string's text, or a number's JSON text.
    const QString& text() const { return m_text; }
    bool boolValue() const { return m_bool; }
    // A number as a double: out of range gives the infinity or zero, and ok false.
    double toDouble(bool* ok = nullptr) const;
    // A number as a 64-bit integer: only integer texts in range convert.
    std::optional<qint64> toInt64() const;

    // Members are only added through addPair, which keeps the name index in step.
    const std::vector<TJSONPair>& pairs() const { return m_pairs; }
    std::vector<std::unique_ptr<TJSONValue>>& items() { return m_items; }
    const std::vector<std::unique_ptr<TJSONValue>>& items() const { return m_items; }

    // The first member of that name, or null. Large objects are searched through an index
    // built on the first look-up, so visiting every member by name stays linear.
    TJSONValue* member(QStringView name) const;
    // A member name, or a path of names and [index] steps separated by "." ("a.b[2].c").
    // A name that is a member itself wins over its reading as a path.
    TJSONValue* findPath(QStringView path) const;

    TJSONValue* addPair(QString name, std::unique_ptr<TJSONValue> value);
    TJSONValue* addItem(std::unique_ptr<TJSONValue> value);

private:
    TJSONKind m_kind;
    bool m_bool = false;
    QString m_text;
    std::vector<TJSONPair> m_pairs;
    std::vector<std::unique_ptr<TJSONValue>> m_items;
    // Name -> first member of that name, for the first `indexed` members; made only for
    // large objects that are looked into, so a value stays small.
    struct TMemberIndex
    {
        QHash<QString, TJSONValue*> byName;
        size_t indexed = 0;
    };
    mutable std::unique_ptr<TMemberIndex> m_index;
};

// The text of a double as numbers are written: plain integer when integral, else the
// shortest text that reads back to the same double (at most 17 significant digits), "."
// before the fraction and "E" before an exponent.
QString formatJSONFloat(double value);

// Parses UTF-8 JSON text of any top-level kind; null on malformed text, nesting deeper than
// MaxJSONDepth or text longer than MaxJSONTextLength.
std::unique_ptr<TJSONValue> parseJSONValue(const QByteArray& utf8);

// Compact text: no white space, every character below U+0020 or above U+007F as \uXXXX.
QString writeCompact(const TJSONValue& value);
void writeCompact(const TJSONValue& value, QString& out);

// Indented text with CR LF line breaks and indentSize blanks per level; characters above
// U+007F stay as they are.
QString writeIndented(const TJSONValue& value, int indentSize);

} // namespace Norvale
