// SPDX-License-Identifier: MIT
// The value tree: construction, number conversions, member and path look-up, and the SAX
// handler that fills it from nlohmann-json's parser.
#include "Norvale.JSON.Value.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace Norvale {

namespace {

constexpr std::uint8_t kLongText = 0xFF;

} // namespace

// What a value keeps outside its 16 bytes: a long text, or the members of a container.
struct TJSONValue::TPayload
{
    virtual ~TPayload() = default;
};

struct TJSONValue::TLongText : TPayload
{
    explicit TLongText(QString t)
        : text(std::move(t))
    {
    }
    QString text;
};

struct TJSONValue::TContainer : TPayload
{
    std::vector<TJSONPair> pairs;
    TJSONItems items;
    // Name -> first member of that name, for the first `indexed` members; made only for
    // large objects that are looked into.
    struct TMemberIndex
    {
        QHash<QString, TJSONValue*> byName;
        size_t indexed = 0;
    };
    std::unique_ptr<TMemberIndex> index;
};

TJSONValue::TJSONValue(TJSONKind kind)
    : m_kind(kind)
{
    if (kind == TJSONKind::Object || kind == TJSONKind::Array)
        m_payload = std::make_unique<TContainer>();
}

// Large arrays are mostly values: their size is the tree's size.
static_assert(sizeof(TJSONValue) == 16);

TJSONValue::TJSONValue(TJSONValue&&) noexcept = default;
TJSONValue& TJSONValue::operator=(TJSONValue&&) noexcept = default;
TJSONValue::~TJSONValue() = default;

TJSONValue TJSONValue::fromUtf8(TJSONKind kind, const char* utf8, size_t size)
{
    bool ascii = size <= size_t(kShortText);
    for (size_t i = 0; ascii && i < size; ++i)
        ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
    if (!ascii)
        return fromText(kind, QString::fromUtf8(utf8, qsizetype(size)));
    TJSONValue v(kind);
    v.m_shortSize = std::uint8_t(size);
    std::copy(utf8, utf8 + size, v.m_short);
    return v;
}

TJSONValue TJSONValue::fromText(TJSONKind kind, QString text)
{
    bool ascii = text.size() <= kShortText;
    for (qsizetype i = 0; ascii && i < text.size(); ++i)
        ascii = text.at(i).unicode() < 0x80;
    TJSONValue v(kind);
    if (ascii) {
        v.m_shortSize = std::uint8_t(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            v.m_short[i] = char(text.at(i).unicode());
    } else {
        v.m_shortSize = kLongText;
        v.m_payload = std::make_unique<TLongText>(std::move(text));
    }
    return v;
}

std::unique_ptr<TJSONValue> TJSONValue::makeString(QString text)
{
    return std::make_unique<TJSONValue>(fromText(TJSONKind::String, std::move(text)));
}

std::unique_ptr<TJSONValue> TJSONValue::makeNumberText(QString text)
{
    return std::make_unique<TJSONValue>(fromText(TJSONKind::Number, std::move(text)));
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

QString TJSONValue::text() const
{
    if (m_shortSize == kLongText)
        return static_cast<const TLongText*>(m_payload.get())->text;
    return QString::fromLatin1(m_short, m_shortSize);
}

TJSONValue::TContainer* TJSONValue::container() const
{
    return isObject() || isArray() ? static_cast<TContainer*>(m_payload.get()) : nullptr;
}

const std::vector<TJSONPair>& TJSONValue::pairs() const
{
    static const std::vector<TJSONPair> none;
    const TContainer* c = container();
    return c ? c->pairs : none;
}

const TJSONItems& TJSONValue::items() const
{
    static const TJSONItems none;
    const TContainer* c = container();
    return c ? c->items : none;
}

TJSONValue* TJSONValue::item(size_t index) const
{
    return &container()->items[index];
}

const TJSONValue& TJSONItems::operator[](size_t index) const
{
    // The last block whose first index is not past `index`.
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
        [](size_t i, const TBlock& block) { return i < block.first; });
    const TBlock& block = *(after - 1);
    return block.values[index - block.first];
}

TJSONValue& TJSONItems::operator[](size_t index)
{
    return const_cast<TJSONValue&>(std::as_const(*this)[index]);
}

TJSONValue* TJSONItems::append(TJSONValue&& value)
{
    if (m_blocks.empty() || m_size == m_blocks.back().first + m_blocks.back().capacity) {
        // Each new block as large as all before it, up to a megabyte: nothing is copied,
        // and a large array has at most one block's worth of room to spare.
        constexpr size_t kLargestBlock = size_t(1) << 16;
        const size_t capacity = std::clamp<size_t>(m_size, 4, kLargestBlock);
        m_blocks.push_back(TBlock { std::make_unique<TJSONValue[]>(capacity), m_size, capacity });
    }
    TBlock& block = m_blocks.back();
    TJSONValue& slot = block.values[m_size - block.first];
    slot = std::move(value);
    ++m_size;
    return &slot;
}

void TJSONItems::squeeze()
{
    if (m_blocks.empty())
        return;
    TBlock& block = m_blocks.back();
    const size_t used = m_size - block.first;
    if (used == block.capacity)
        return;
    auto values = std::make_unique<TJSONValue[]>(used);
    std::move(block.values.get(), block.values.get() + used, values.get());
    block.values = std::move(values);
    block.capacity = used;
}

double TJSONValue::toDouble(bool* ok) const
{
    const QByteArray latin = text().toLatin1();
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
    const QByteArray latin = text().toLatin1();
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
    TContainer* c = container();
    if (!c)
        return nullptr;
    const std::vector<TJSONPair>& memberPairs = c->pairs;
    std::unique_ptr<TContainer::TMemberIndex>& memberIndex = c->index;
    if (memberPairs.size() <= kLinearMembers) {
        for (const TJSONPair& pair : memberPairs) {
            if (pair.Name == name)
                return pair.Value.get();
        }
        return nullptr;
    }
    if (!memberIndex)
        memberIndex = std::make_unique<TContainer::TMemberIndex>();
    for (; memberIndex->indexed < memberPairs.size(); ++memberIndex->indexed) {
        const TJSONPair& pair = memberPairs[memberIndex->indexed];
        if (!memberIndex->byName.contains(pair.Name))
            memberIndex->byName.insert(pair.Name, pair.Value.get());
    }
    return memberIndex->byName.value(name.toString(), nullptr);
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
            if (!ok || index >= current->items().size())
                return nullptr;
            current = current->item(index);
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
    container()->pairs.push_back(TJSONPair { std::move(name), std::move(value) });
    return result;
}

TJSONValue* TJSONValue::addItem(std::unique_ptr<TJSONValue> value)
{
    return addItem(std::move(*value));
}

TJSONValue* TJSONValue::addItem(TJSONValue&& value)
{
    return container()->items.append(std::move(value));
}

void TJSONValue::squeezeItems()
{
    if (TContainer* c = container())
        c->items.squeeze();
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
// Values go straight into their container, texts from the parser's UTF-8 without a detour.
class TreeBuilder
{
public:
    using json = nlohmann::json;

    std::unique_ptr<TJSONValue> root;

    bool null() { return put(TJSONValue(TJSONKind::Null)); }
    bool boolean(bool value) { return put(std::move(*TJSONValue::makeBool(value))); }
    bool number_integer(json::number_integer_t value) { return number(std::to_chars(m_digits, m_digits + sizeof m_digits, value).ptr); }
    bool number_unsigned(json::number_unsigned_t value) { return number(std::to_chars(m_digits, m_digits + sizeof m_digits, value).ptr); }
    bool number_float(json::number_float_t, const json::string_t& text)
    {
        // The parser writes the C locale's decimal point into its token; JSON's is ".".
        std::string t = text;
        for (char& c : t) {
            if (!(c >= '0' && c <= '9') && c != '-' && c != '+' && c != 'e' && c != 'E')
                c = '.';
        }
        return put(TJSONValue::fromUtf8(TJSONKind::Number, t.data(), t.size()));
    }
    bool string(json::string_t& value) { return put(TJSONValue::fromUtf8(TJSONKind::String, value.data(), value.size())); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(TJSONValue(TJSONKind::Object)); }
    bool key(json::string_t& name)
    {
        // Records repeat their member names: one shared copy of each, up to a bound so a
        // document of distinct names does not keep a second set of them.
        constexpr size_t kSharedNames = 4096;
        const auto known = m_names.find(name);
        if (known != m_names.end()) {
            m_key = known->second;
            return true;
        }
        m_key = QString::fromUtf8(name.data(), qsizetype(name.size()));
        if (m_names.size() < kSharedNames)
            m_names.emplace(name, m_key);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(TJSONValue(TJSONKind::Array)); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool number(const char* end)
    {
        return put(TJSONValue::fromUtf8(TJSONKind::Number, m_digits, size_t(end - m_digits)));
    }
    bool put(TJSONValue&& value)
    {
        placed(std::move(value));
        return true;
    }
    TJSONValue* placed(TJSONValue&& value)
    {
        if (m_stack.empty()) {
            root = std::make_unique<TJSONValue>(std::move(value));
            return root.get();
        }
        TJSONValue* parent = m_stack.back();
        if (parent->isObject())
            return parent->addPair(std::move(m_key), std::make_unique<TJSONValue>(std::move(value)));
        return parent->addItem(std::move(value));
    }
    bool open(TJSONValue&& value)
    {
        if (m_stack.size() >= size_t(MaxJSONDepth))
            return false;
        m_stack.push_back(placed(std::move(value)));
        return true;
    }
    bool close()
    {
        // Its items are final now and nobody points into them yet.
        m_stack.back()->squeezeItems();
        m_stack.pop_back();
        return true;
    }

    std::vector<TJSONValue*> m_stack;
    QString m_key;
    std::unordered_map<std::string, QString> m_names;
    char m_digits[24];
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
