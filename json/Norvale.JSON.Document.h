// SPDX-License-Identifier: MIT
// Norvale.JSON: the document class, the text forms and the date-time and Base64 helpers.
// Included by Norvale.JSON.h; include that one.
#pragma once

#include "Norvale.JSON.h"

namespace Norvale {

// The encoding used whenever a caller passes none: UTF-8.
extern const Platform::TEncoding* DefaultEncoding;
// The sign of a negative offset in ISO 8601 text: U+2212 MINUS SIGN.
extern QChar MinusChar;
// Three letters per month and per weekday, read by the element date-time reader.
extern const QString MonthNames;
extern const QString WeekNames;

class TJSON : public TJSONElement
{
public:
    enum class TStreamMode { Undefined = 0, Read = 1, Write = 2 };

    TJSON();
    // Loads the file of that name when one exists, else parses the text.
    explicit TJSON(const QString& JSON);
    explicit TJSON(const char* JSON)
        : TJSON(QString::fromUtf8(JSON))
    {
    }
    TJSON(Platform::TStream& S, const Platform::TEncoding* Encoding);
    TJSON(const QByteArray& Data, const Platform::TEncoding* Encoding);
    static std::unique_ptr<TJSON> CreateFromFile(
        const QString& N, const Platform::TEncoding* Encoding = nullptr);
    ~TJSON() override;

    void CheckWritable() override;
    void CheckReadable() override;
    QString ClassName() const override { return QStringLiteral("TJSON"); }

    TJSON* LoadFromString(const QString& S);
    TJSON* LoadFromStream(Platform::TStream& S, const Platform::TEncoding* E = nullptr);
    TJSON* LoadFromBytes(const QByteArray& Data, const Platform::TEncoding* Encoding = nullptr);
    TJSON* LoadFromFile(const QString& FileName, const Platform::TEncoding* Encoding = nullptr);
    TJSON* SaveToStream(Platform::TStream& S, const Platform::TEncoding* E, bool Formatted = false);
    TJSON* SaveToStream(Platform::TStream& S, bool Formatted = false, const Platform::TEncoding* E = nullptr);
    TJSON* SaveToFile(const QString& FileName, const Platform::TEncoding* E, bool Formatted = false);
    TJSON* SaveToFile(const QString& FileName, bool Formatted = false);
    TJSON* SaveToBytes(QByteArray& Data, const Platform::TEncoding* E, bool Formatted = false);
    TJSON* SaveToBytes(QByteArray& Data, bool Formatted = false);

    QString GetJSON() const;
    void SetJSON(const QString& Value) { LoadFromString(Value); }
    QString JSON() const { return GetJSON(); }
    QString NiceJSON() const;
    bool IsValid() const { return m_tree != nullptr; }
    void Clear();
    std::unique_ptr<TJSON> Clone() const;
    // A memory stream owned by the document: its text to read, or, for a document without
    // members, a place for the caller to write JSON text that the next look-up loads.
    Platform::TStream* AsStream(const Platform::TEncoding* E = nullptr);

    bool ReadOnly = false;
    bool WriteOnly = false;
    TStreamMode StreamMode = TStreamMode::Undefined;
    const Platform::TEncoding* ReadEncoding = nullptr;

private:
    friend class TJSONElement;
    TJSON* take(std::unique_ptr<TJSONValue> tree);
    void ensureTree();

    std::unique_ptr<TJSONValue> m_tree;
    std::unique_ptr<Platform::TMemoryStream> Stream;
};

// Text to a JSON object; a top-level array comes back as an object holding it under the
// empty name. Null for empty or malformed text and for any other top-level value.
std::unique_ptr<TJSONValue> ParseJSON(const QString& Text);
std::unique_ptr<TJSONValue> ParseJSON(Platform::TStream* S, const Platform::TEncoding* Encoding = nullptr);
std::unique_ptr<TJSONValue> ParseJSON(const QByteArray& Data, const Platform::TEncoding* Encoding);

// Indented text (CR LF, IndentSize blanks per level). Text that does not parse comes back
// as it was.
QString NiceJSON(const QString& Data, int IndentSize = 2);
QString NiceJSON(const TJSON* JSON, int IndentSize = 2);
void NiceJSON(const QString& Data, int IndentSize, const std::function<void(QChar)>& AddChar,
    const std::function<void(const QString&)>& AddStr);

// Time zones for the ISO 8601 writer: an offset from UTC at a wall-clock moment of the zone,
// and the conversion of a UTC moment to the zone's wall-clock time.
class TTimeZone
{
public:
    virtual ~TTimeZone() = default;
    virtual QString ID() const = 0;
    virtual QString DisplayName() const = 0;
    // Seconds east of UTC at the zone's local moment Value.
    virtual int GetUtcOffset(TDateTime Value) const = 0;
    virtual TDateTime ToLocalTime(TDateTime UTC) const = 0;

    // The process-wide UTC and local zones, made on first use.
    static const TTimeZone* UTC();
    static const TTimeZone* Local();
};

class TTimeZoneUTC : public TTimeZone
{
public:
    QString ID() const override { return QStringLiteral("Z"); }
    QString DisplayName() const override { return QStringLiteral("UTC"); }
    int GetUtcOffset(TDateTime) const override { return 0; }
    TDateTime ToLocalTime(TDateTime UTC) const override { return UTC; }
};

// Any zone Qt knows (the system's, an IANA name, a fixed offset).
class TTimeZoneQt : public TTimeZone
{
public:
    explicit TTimeZoneQt(QTimeZone zone)
        : m_zone(std::move(zone))
    {
    }
    QString ID() const override { return QString::fromUtf8(m_zone.id()); }
    QString DisplayName() const override { return m_zone.displayName(QTimeZone::StandardTime); }
    int GetUtcOffset(TDateTime Value) const override;
    TDateTime ToLocalTime(TDateTime UTC) const override;

private:
    QTimeZone m_zone;
};

QString ISO8601(TDateTime Value, const TTimeZone* InputTZ, const TTimeZone* OutputTZ, bool UseZULU = true,
    bool InclDate = true, bool InclTime = true);
QString ISO8601(TDateTime Value, bool IsUTC, bool Spare = false, bool UseZULU = true, bool InclDate = true,
    bool InclTime = true);

enum TISO8601ToDateOption { ioReturnUTC = 0x1, ioNoTZIsUTC = 0x2 };
Q_DECLARE_FLAGS(TISO8601ToDateOptionSet, TISO8601ToDateOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TISO8601ToDateOptionSet)
inline constexpr TISO8601ToDateOptionSet ISO8601ToDateOptions[2] = { {}, ioReturnUTC };

// ISO 8601 reading: extended (2024-05-21T18:42:08) and basic (20240521T184208) forms, a date
// alone, hours and minutes alone, fractions of a second after "." or ",", and "Z" or an
// offset as ±hh:mm, ±hhmm or ±hh ("-" or U+2212). A zoned text becomes local time, or stays
// in UTC with ioReturnUTC; a text without zone is local time unless ioNoTZIsUTC.
bool TryISO8601ToDateExt(const QString& Text, TDateTime& Value, TISO8601ToDateOptionSet Options);
bool TryISO8601ToDate(const QString& Text, TDateTime& Value, bool ReturnUTC = false);
// Unix seconds, the short day-month-year and time forms, else ISO 8601.
bool TryGetTimeStamp(const QString& Text, TDateTime& Value);
// The reading behind TJSONElement::AsDateTime for a string: ISO 8601, else
// "[Weekday ]day[.] Month year[,] hh:nn:ss"; 0 when neither reads.
TDateTime ReadElementDateTime(const QString& Text);

QString MIME(const void* Input, qsizetype Size);
inline QString MIME(const QByteArray& Input)
{
    return MIME(Input.constData(), Input.size());
}
QByteArray DeMIME(const QString& Input);

} // namespace Norvale
