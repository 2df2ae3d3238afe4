// SPDX-License-Identifier: MIT
// The JSON value tree under the element layer: objects as ordered pairs whose names may
// repeat, arrays, strings, numbers (kept as their text, so a number is a kind of string),
// booleans and null. Parsed through nlohmann-json's SAX interface; written compact or
// indented by our own writers.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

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
class TJSONItems;

struct TJSONPair
{
    QString Name;
    std::unique_ptr<TJSONValue> Value;
};

// One value, 16 bytes: the kind, and a text of up to kShortText ASCII characters (most
// numbers, short strings) in place; longer texts and the members of objects and arrays
// live in a payload of their own. The items of an array are values held in place (see
// TJSONItems), the members of an object through std::unique_ptr; either way a value does
// not move while its container grows, so the element layer may keep plain pointers to it.
class TJSONValue
{
public:
    static constexpr int kShortText = 5;

    TJSONValue()
        : TJSONValue(TJSONKind::Null)
    {
    }
    explicit TJSONValue(TJSONKind kind);
    TJSONValue(TJSONValue&&) noexcept;
    TJSONValue& operator=(TJSONValue&&) noexcept;
    ~TJSONValue();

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
    // A string or number from UTF-8 text, kept in place when it is short ASCII.
    static TJSONValue fromUtf8(TJSONKind kind, const char* utf8, size_t size);
    static TJSONValue fromText(TJSONKind kind, QString text);

    TJSONKind kind() const { return m_kind; }
    bool isObject() const { return m_kind == TJSONKind::Object; }
    bool isArray() const { return m_kind == TJSONKind::Array; }
    // Strings and numbers: a number is a kind of string.
    bool isString() const { return m_kind == TJSONKind::String || m_kind == TJSONKind::Number; }
    bool isNumber() const { return m_kind == TJSONKind::Number; }
    bool isBool() const { return m_kind == TJSONKind::Bool; }
    bool isNull() const { return m_kind == TJSONKind::Null; }

    // A string's text, or a number's JSON text.
    QString text() const;
    bool boolValue() const { return m_bool; }
    // A number as a double: out of range gives the infinity or zero, and ok false.
    double toDouble(bool* ok = nullptr) const;
    // A number as a 64-bit integer: only integer texts in range convert.
    std::optional<qint64> toInt64() const;

    // Members are only added through addPair, which keeps the name index in step; empty for
    // anything but an object (pairs) or an array (items).
    const std::vector<TJSONPair>& pairs() const;
    const TJSONItems& items() const;
    // An array's item; index below items().size().
    TJSONValue* item(size_t index) const;

    // The first member of that name, or null. Large objects are searched through an index
    // built on the first look-up, so visiting every member by name stays linear.
    TJSONValue* member(QStringView name) const;
    // A member name, or a path of names and [index] steps separated by "." ("a.b[2].c").
    // A name that is a member itself wins over its reading as a path.
    TJSONValue* findPath(QStringView path) const;

    TJSONValue* addPair(QString name, std::unique_ptr<TJSONValue> value);
    // The value moves into the array; the result is where it now lives.
    TJSONValue* addItem(std::unique_ptr<TJSONValue> value);
    TJSONValue* addItem(TJSONValue&& value);
    // Gives back the spare room of the array's newest block. Moves items, so only for the
    // parser, before anyone keeps pointers into the array.
    void squeezeItems();

private:
    struct TPayload;
    struct TLongText;
    struct TContainer;
    TContainer* container() const;

    TJSONKind m_kind;
    bool m_bool = false;
    // Characters in m_short, or kLongText when the text is in the payload.
    std::uint8_t m_shortSize = 0;
    char m_short[kShortText] = {};
    std::unique_ptr<TPayload> m_payload;
};

// The items of an array: blocks that never move once made, growing in size up to a fixed
// largest one, so that growing copies nothing and an item's address stays valid.
class TJSONItems
{
public:
    class const_iterator
    {
    public:
        const_iterator(const TJSONItems* items, size_t index)
            : m_items(items)
            , m_index(index)
        {
        }
        const TJSONValue& operator*() const { return (*m_items)[m_index]; }
        const_iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        const TJSONItems* m_items;
        size_t m_index;
    };

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const TJSONValue& operator[](size_t index) const;
    TJSONValue& operator[](size_t index);
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

    TJSONValue* append(TJSONValue&& value);
    // The newest block cut down to the items in it (they move).
    void squeeze();

private:
    struct TBlock
    {
        std::unique_ptr<TJSONValue[]> values;
        size_t first = 0;
        size_t capacity = 0;
    };
    std::vector<TBlock> m_blocks;
    size_t m_size = 0;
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
