// SPDX-License-Identifier: MIT
// The value tree: construction, number conversions, member and path look-up, and the SAX
// handler that fills it from nlohmann-json's parser.
#include "Norvale.JSON.Value.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace Norvale {

std::unique_ptr<TJSONValue> TJSONValue::makeString(QString text)
{
    auto v = std::make_unique<TJSONValue>(TJSONKind::String);
    v->m_text = std::move(text);
    return v;
}

std::unique_ptr<TJSONValue> TJSONValue::makeNumberText(QString text)
{
    auto v = std::make_unique<TJSONValue>(TJSONKind::Number);
    v->m_text = std::move(text);
    return v;
}

std::unique_ptr<TJSONValue> TJSONValue::makeInteger(qint64 value)
{
    return makeNumberText(QString::number(value));
}

std::unique_ptr<TJSONValue> TJSONValue::makeUnsigned(quint64 value)
{
    return makeNumberText(QString::number(value));
}

std::unique_ptr<TJSONValue> TJSONValue::makeFloat(double value)
{
    if (!std::isfinite(value))
        return makeNull();
    return makeNumberText(formatJSONFloat(value));
}

std::unique_ptr<TJSONValue> TJSONValue::makeBool(bool value)
{
    auto v = std::make_unique<TJSONValue>(TJSONKind::Bool);
    v->m_bool = value;
    return v;
}

double TJSONValue::toDouble(bool* ok) const
{
    const QByteArray latin = m_text.toLatin1();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    double result = 0;
    const auto [end, ec] = std::from_chars(first, last, result);
    bool good = ec == std::errc() && end == last && !latin.isEmpty();
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the infinity or zero of its sign.
        const bool negative = latin.startsWith('-');
        const qsizetype e = latin.indexOf('e') >= 0 ? latin.indexOf('e') : latin.indexOf('E');
        const bool tiny = e >= 0 && e + 1 < latin.size() && latin.at(e + 1) == '-';
        result = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative)
            result = -result;
        good = false;
    }
    if (ok)
        *ok = good;
    return result;
}

std::optional<qint64> TJSONValue::toInt64() const
{
    const QByteArray latin = m_text.toLatin1();
    qint64 result = 0;
    const auto [end, ec] = std::from_chars(latin.constData(), latin.constData() + latin.size(), result);
    if (ec != std::errc() || end != latin.constData() + latin.size() || latin.isEmpty())
        return std::nullopt;
    return result;
}

TJSONValue* TJSONValue::member(QStringView name) const
{
    // A few members are found faster by looking than by hashing.
    constexpr size_t kLinearMembers = 8;
    if (m_pairs.size() <= kLinearMembers) {
        for (const TJSONPair& pair : m_pairs) {
            if (pair.Name == name)
                return pair.Value.get();
        }
        return nullptr;
    }
    if (!m_index)
        m_index = std::make_unique<TMemberIndex>();
    for (; m_index->indexed < m_pairs.size(); ++m_index->indexed) {
        const TJSONPair& pair = m_pairs[m_index->indexed];
        if (!m_index->byName.contains(pair.Name))
            m_index->byName.insert(pair.Name, pair.Value.get());
    }
    return m_index->byName.value(name.toString(), nullptr);
}

TJSONValue* TJSONValue::findPath(QStringView path) const
{
    if (!isObject() && !isArray())
        return nullptr;
    if (TJSONValue* direct = isObject() ? member(path) : nullptr)
        return direct;
    const TJSONValue* current = this;
    qsizetype i = 0;
    const qsizetype n = path.size();
    bool expectName = true;
    while (i < n || expectName) {
        if (i < n && path[i] == u'[') {
            const qsizetype close = path.indexOf(u']', i + 1);
            if (close < 0 || !current->isArray())
                return nullptr;
            bool ok = false;
            const qulonglong index = path.mid(i + 1, close - i - 1).toULongLong(&ok);
            if (!ok || index >= current->m_items.size())
                return nullptr;
            current = current->m_items[index].get();
            i = close + 1;
            expectName = false;
            continue;
        }
        if (!expectName) {
            if (path[i] != u'.')
                return nullptr;
            ++i;
            expectName = true;
            continue;
        }
        qsizetype end = i;
        while (end < n && path[end] != u'.' && path[end] != u'[')
            ++end;
        if (!current->isObject())
            return nullptr;
        current = current->member(path.mid(i, end - i));
        if (!current)
            return nullptr;
        i = end;
        expectName = false;
    }
    return const_cast<TJSONValue*>(current);
}

TJSONValue* TJSONValue::addPair(QString name, std::unique_ptr<TJSONValue> value)
{
    TJSONValue* result = value.get();
    m_pairs.push_back(TJSONPair { std::move(name), std::move(value) });
    return result;
}

TJSONValue* TJSONValue::addItem(std::unique_ptr<TJSONValue> value)
{
    TJSONValue* result = value.get();
    m_items.push_back(std::move(value));
    return result;
}

QString formatJSONFloat(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null");
    if (value == std::trunc(value) && std::fabs(value) < 9223372036854775808.0)
        return QString::number(static_cast<qint64>(value));
    // The shortest digits that read back to the same double, then laid out in the general
    // format: fixed notation for exponents -4..16, scientific otherwise.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, res.ptr - buf);
    const size_t ePos = sci.find('e');
    std::string_view mantissa = sci.substr(0, ePos);
    const int exponent = std::stoi(std::string(sci.substr(ePos + 1)));
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.remove_prefix(1);
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits.push_back(c);
    }
    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= 17) {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0." + std::string(size_t(-exponent - 1), '0') + digits;
    } else {
        const size_t intLen = size_t(exponent) + 1;
        if (digits.size() <= intLen) {
            out += digits + std::string(intLen - digits.size(), '0');
        } else {
            out += digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

namespace {

// Builds the tree from the parser's events. Nesting past MaxJSONDepth stops the parse.
class TreeBuilder
{
public:
    using json = nlohmann::json;

    std::unique_ptr<TJSONValue> root;

    bool null() { return put(TJSONValue::makeNull()); }
    bool boolean(bool value) { return put(TJSONValue::makeBool(value)); }
    bool number_integer(json::number_integer_t value) { return put(TJSONValue::makeInteger(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return put(TJSONValue::makeUnsigned(value)); }
    bool number_float(json::number_float_t, const json::string_t& text)
    {
        // The parser writes the C locale's decimal point into its token; JSON's is ".".
        QString t = QString::fromLatin1(text.data(), qsizetype(text.size()));
        for (QChar& c : t) {
            if (!c.isDigit() && c != u'-' && c != u'+' && c != u'e' && c != u'E')
                c = u'.';
        }
        return put(TJSONValue::makeNumberText(std::move(t)));
    }
    bool string(json::string_t& value)
    {
        return put(TJSONValue::makeString(QString::fromUtf8(value.data(), qsizetype(value.size()))));
    }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(TJSONValue::makeObject()); }
    bool key(json::string_t& name)
    {
        m_key = QString::fromUtf8(name.data(), qsizetype(name.size()));
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(TJSONValue::makeArray()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool put(std::unique_ptr<TJSONValue> value)
    {
        placed(std::move(value));
        return true;
    }
    TJSONValue* placed(std::unique_ptr<TJSONValue> value)
    {
        if (m_stack.empty()) {
            root = std::move(value);
            return root.get();
        }
        TJSONValue* parent = m_stack.back();
        if (parent->isObject())
            return parent->addPair(std::move(m_key), std::move(value));
        return parent->addItem(std::move(value));
    }
    bool open(std::unique_ptr<TJSONValue> value)
    {
        if (m_stack.size() >= size_t(MaxJSONDepth))
            return false;
        m_stack.push_back(placed(std::move(value)));
        return true;
    }
    bool close()
    {
        m_stack.pop_back();
        return true;
    }

    std::vector<TJSONValue*> m_stack;
    QString m_key;
};

} // namespace

std::unique_ptr<TJSONValue> parseJSONValue(const QByteArray& utf8)
{
    if (utf8.isEmpty() || utf8.size() > MaxJSONTextLength)
        return nullptr;
    TreeBuilder builder;
    try {
        const auto* first = reinterpret_cast<const unsigned char*>(utf8.constData());
        if (!nlohmann::json::sax_parse(first, first + utf8.size(), &builder))
            return nullptr;
    } catch (const nlohmann::json::exception&) {
        return nullptr;
    }
    return std::move(builder.root);
}

} // namespace Norvale
