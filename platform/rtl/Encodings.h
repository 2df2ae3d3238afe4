// Stands in for the run-time library's text encodings (TEncoding).
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

// A text encoding: turns UTF-16 text into bytes and back. The standard encodings are
// process-wide objects that live until the process ends; callers hold plain pointers to them
// and a null pointer means "no encoding given".
//
// Decoding never fails: bytes that are not valid in the encoding become U+FFFD (or "?" for
// ASCII). Neither direction adds or removes a byte-order mark; GetPreamble gives the mark and
// GetBufferEncoding finds and measures it.
class TEncoding
{
public:
    TEncoding(const TEncoding&) = delete;
    TEncoding& operator=(const TEncoding&) = delete;
    virtual ~TEncoding() = default;

    // UTF-8, with the mark EF BB BF.
    static const TEncoding* UTF8();
    // UTF-16 little-endian, with the mark FF FE.
    static const TEncoding* Unicode();
    // UTF-16 big-endian, with the mark FE FF.
    static const TEncoding* BigEndianUnicode();
    // 7-bit ASCII: characters above U+007F are written as "?", bytes above 7F read as "?".
    static const TEncoding* ASCII();
    // The locale's 8-bit encoding. Linux locales (and Qt) use UTF-8, so this is UTF-8 as well,
    // but like every code-page encoding it has no byte-order mark.
    static const TEncoding* ANSI();
    // The encoding used when none is named: ANSI().
    static const TEncoding* Default();

    // Finds the encoding of a buffer from its byte-order mark and answers the mark's length.
    // With encoding null on entry, the marks of UTF8, Unicode and BigEndianUnicode are looked
    // for: encoding becomes the one found, or defaultEncoding when the buffer has none (and
    // the answer is 0). With an encoding given, the answer is the length of that encoding's
    // mark when the buffer starts with it, else 0; encoding is not changed.
    static qsizetype GetBufferEncoding(
        const QByteArray& buffer, const TEncoding*& encoding, const TEncoding* defaultEncoding = Default());

    virtual QByteArray GetBytes(const QString& text) const = 0;
    virtual QString GetString(const QByteArray& bytes) const = 0;
    // The count bytes from index on, clipped to the buffer; empty when index lies outside it.
    QString GetString(const QByteArray& bytes, qsizetype index, qsizetype count) const;
    // The byte-order mark; empty for encodings without one.
    virtual QByteArray GetPreamble() const = 0;
    // A short name ("UTF-8", "UTF-16LE", "UTF-16BE", "ASCII", "ANSI") and the Windows code
    // page number the encoding corresponds to (65001, 1200, 1201, 20127; the locale's is 65001).
    virtual QString EncodingName() const = 0;
    virtual int CodePage() const = 0;

protected:
    TEncoding() = default;
};

} // namespace Platform
