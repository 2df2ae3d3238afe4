// SPDX-License-Identifier: MIT
// The compact and the indented writers of the value tree.
#include "Norvale.JSON.Value.h"

namespace Norvale {

namespace {

void appendHex4(QString& out, char16_t c)
{
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    out += u"\\u";
    out += QChar(hex[(c >> 12) & 0xF]);
    out += QChar(hex[(c >> 8) & 0xF]);
    out += QChar(hex[(c >> 4) & 0xF]);
    out += QChar(hex[c & 0xF]);
}

// A JSON string. Control characters are always escaped, so that both text forms read back;
// characters above U+007F only when escapeAbove127.
void appendString(QString& out, const QString& text, bool escapeAbove127)
{
    out += u'"';
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'"') {
            out += u"\\\"";
        } else if (c == u'\\') {
            out += u"\\\\";
        } else if (c < 0x20 || (escapeAbove127 && c > 0x7F)) {
            appendHex4(out, c);
        } else {
            out += qc;
        }
    }
    out += u'"';
}

void appendScalar(QString& out, const TJSONValue& value, bool escapeAbove127)
{
    switch (value.kind()) {
    case TJSONKind::String:
        appendString(out, value.text(), escapeAbove127);
        break;
    case TJSONKind::Number:
        out += value.text();
        break;
    case TJSONKind::Bool:
        out += value.boolValue() ? u"true" : u"false";
        break;
    default:
        out += u"null";
        break;
    }
}

void appendIndented(QString& out, const TJSONValue& value, int indentSize, int level)
{
    if (!value.isObject() && !value.isArray()) {
        appendScalar(out, value, false);
        return;
    }
    const bool object = value.isObject();
    const QString indent(qsizetype(level) * indentSize, u' ');
    const QString inner(qsizetype(level + 1) * indentSize, u' ');
    out += object ? u'{' : u'[';
    out += u"\r\n";
    const size_t count = object ? value.pairs().size() : value.items().size();
    for (size_t i = 0; i < count; ++i) {
        out += inner;
        if (object) {
            appendString(out, value.pairs()[i].Name, false);
            out += u": ";
            appendIndented(out, *value.pairs()[i].Value, indentSize, level + 1);
        } else {
            appendIndented(out, value.items()[i], indentSize, level + 1);
        }
        if (i + 1 < count)
            out += u',';
        out += u"\r\n";
    }
    out += indent;
    out += object ? u'}' : u']';
}

} // namespace

void writeCompact(const TJSONValue& value, QString& out)
{
    switch (value.kind()) {
    case TJSONKind::Object: {
        out += u'{';
        bool first = true;
        for (const TJSONPair& pair : value.pairs()) {
            if (!first)
                out += u',';
            first = false;
            appendString(out, pair.Name, true);
            out += u':';
            writeCompact(*pair.Value, out);
        }
        out += u'}';
        break;
    }
    case TJSONKind::Array: {
        out += u'[';
        bool first = true;
        for (const auto& item : value.items()) {
            if (!first)
                out += u',';
            first = false;
            writeCompact(item, out);
        }
        out += u']';
        break;
    }
    default:
        appendScalar(out, value, true);
        break;
    }
}

QString writeCompact(const TJSONValue& value)
{
    QString out;
    writeCompact(value, out);
    return out;
}

QString writeIndented(const TJSONValue& value, int indentSize)
{
    QString out;
    appendIndented(out, value, qMax(0, indentSize), 0);
    return out;
}

} // namespace Norvale
