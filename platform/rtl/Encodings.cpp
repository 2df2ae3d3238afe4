// Stands in for the run-time library's text encodings (TEncoding).
// SPDX-License-Identifier: MIT
#include "Encodings.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Platform {

namespace {

// The Unicode encodings, done by Qt's converters. The decoder is told to keep a leading mark
// as U+FEFF: skipping it is the caller's decision (GetBufferEncoding), not the decoder's.
class UnicodeEncoding final : public TEncoding
{
public:
    UnicodeEncoding(QStringConverter::Encoding encoding, QByteArray preamble, QString name, int codePage)
        : m_encoding(encoding)
        , m_preamble(std::move(preamble))
        , m_name(std::move(name))
        , m_codePage(codePage)
    {
    }

    QByteArray GetBytes(const QString& text) const override
    {
        QStringEncoder encoder(m_encoding, QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }

    QString GetString(const QByteArray& bytes) const override
    {
        QStringDecoder decoder(
            m_encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }

    QByteArray GetPreamble() const override { return m_preamble; }
    QString EncodingName() const override { return m_name; }
    int CodePage() const override { return m_codePage; }

private:
    QStringConverter::Encoding m_encoding;
    QByteArray m_preamble;
    QString m_name;
    int m_codePage;
};

class AsciiEncoding final : public TEncoding
{
public:
    QByteArray GetBytes(const QString& text) const override
    {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.unicode() < 0x80) {
                bytes.append(char(c.unicode()));
                continue;
            }
            // One "?" per character: a surrogate pair is one character.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            bytes.append('?');
        }
        return bytes;
    }

    QString GetString(const QByteArray& bytes) const override
    {
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (const char b : bytes)
            *out++ = QChar(static_cast<unsigned char>(b) < 0x80 ? char16_t(b) : u'?');
        return text;
    }

    QByteArray GetPreamble() const override { return {}; }
    QString EncodingName() const override { return QStringLiteral("ASCII"); }
    int CodePage() const override { return 20127; }
};

} // namespace

const TEncoding* TEncoding::UTF8()
{
    static const UnicodeEncoding encoding(
        QStringConverter::Utf8, QByteArray("\xEF\xBB\xBF"), QStringLiteral("UTF-8"), 65001);
    return &encoding;
}

const TEncoding* TEncoding::Unicode()
{
    static const UnicodeEncoding encoding(
        QStringConverter::Utf16LE, QByteArray("\xFF\xFE"), QStringLiteral("UTF-16LE"), 1200);
    return &encoding;
}

const TEncoding* TEncoding::BigEndianUnicode()
{
    static const UnicodeEncoding encoding(
        QStringConverter::Utf16BE, QByteArray("\xFE\xFF"), QStringLiteral("UTF-16BE"), 1201);
    return &encoding;
}

const TEncoding* TEncoding::ASCII()
{
    static const AsciiEncoding encoding;
    return &encoding;
}

const TEncoding* TEncoding::ANSI()
{
    static const UnicodeEncoding encoding(
        QStringConverter::Utf8, QByteArray(), QStringLiteral("ANSI"), 65001);
    return &encoding;
}

const TEncoding* TEncoding::Default()
{
    return ANSI();
}

qsizetype TEncoding::GetBufferEncoding(
    const QByteArray& buffer, const TEncoding*& encoding, const TEncoding* defaultEncoding)
{
    const auto markLength = [&buffer](const TEncoding* candidate) -> qsizetype {
        const QByteArray preamble = candidate->GetPreamble();
        return !preamble.isEmpty() && buffer.startsWith(preamble) ? preamble.size() : 0;
    };
    if (encoding)
        return markLength(encoding);
    for (const TEncoding* candidate : { UTF8(), Unicode(), BigEndianUnicode() }) {
        if (const qsizetype length = markLength(candidate)) {
            encoding = candidate;
            return length;
        }
    }
    encoding = defaultEncoding;
    return 0;
}

QString TEncoding::GetString(const QByteArray& bytes, qsizetype index, qsizetype count) const
{
    if (index < 0 || index >= bytes.size() || count <= 0)
        return {};
    return GetString(bytes.mid(index, qMin(count, bytes.size() - index)));
}

} // namespace Platform
