// SPDX-License-Identifier: MIT
// TJSON: loading, saving, the stream hand-over; ParseJSON and NiceJSON.
#include "Norvale.JSON.h"

#include "Encodings.h"
#include "Streams.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace Norvale {

const Platform::TEncoding* DefaultEncoding = Platform::TEncoding::UTF8();

namespace {

// Takes the text by value and lets go of it before the parse: when the caller hands over
// its only copy, the UTF-16 text is freed before the tree grows.
std::unique_ptr<TJSONValue> parseDocument(QString Text)
{
    if (Text.isEmpty() || Text.size() > MaxJSONTextLength)
        return nullptr;
    qsizetype i = 0;
    while (i < Text.size() && (Text[i] == u' ' || Text[i] == u'\t' || Text[i] == u'\r' || Text[i] == u'\n'))
        ++i;
    if (i == Text.size() || (Text[i] != u'[' && Text[i] != u'{'))
        return nullptr;
    const QByteArray utf8 = std::exchange(Text, QString()).toUtf8();
    std::unique_ptr<TJSONValue> value = parseJSONValue(utf8);
    if (!value)
        return nullptr;
    if (value->isArray()) {
        // A top-level array is held under the empty name, so that every document is an object.
        auto wrapper = TJSONValue::makeObject();
        wrapper->addPair(QString(), std::move(value));
        return wrapper;
    }
    return value->isObject() ? std::move(value) : nullptr;
}

} // namespace

std::unique_ptr<TJSONValue> ParseJSON(const QString& Text)
{
    return parseDocument(Text);
}

std::unique_ptr<TJSONValue> ParseJSON(Platform::TStream* S, const Platform::TEncoding* Encoding)
{
    if (!S)
        return nullptr;
    const Platform::TEncoding* encoding = Encoding ? Encoding : DefaultEncoding;
    // Longer than the longest text we parse in any encoding: refused before reading it.
    if (S->Size() > MaxJSONTextLength * 4)
        return nullptr;
    S->SetPosition(0);
    return parseDocument(encoding->GetString(S->ReadBytes(S->Size())));
}

std::unique_ptr<TJSONValue> ParseJSON(const QByteArray& Data, const Platform::TEncoding* Encoding)
{
    if (!Encoding || Data.isEmpty())
        return nullptr;
    Platform::TBytesStream stream(Data);
    return ParseJSON(&stream, Encoding);
}

QString NiceJSON(const QString& Data, int IndentSize)
{
    QString result;
    NiceJSON(Data, IndentSize, nullptr, [&result](const QString& text) { result += text; });
    return result;
}

QString NiceJSON(const TJSON* JSON, int IndentSize)
{
    if (!JSON)
        return QStringLiteral("{NIL}");
    return NiceJSON(JSON->GetJSON(), IndentSize);
}

void NiceJSON(const QString& Data, int IndentSize, const std::function<void(QChar)>& AddChar,
    const std::function<void(const QString&)>& AddStr)
{
    Q_UNUSED(AddChar);
    const std::unique_ptr<TJSONValue> value
        = Data.size() > MaxJSONTextLength ? nullptr : parseJSONValue(Data.toUtf8());
    if (AddStr)
        AddStr(value ? writeIndented(*value, IndentSize) : Data);
}

TJSON::TJSON()
    : TJSONElement(this, nullptr, QString())
{
}

TJSON::TJSON(const QString& JSON)
    : TJSON()
{
    const QFileInfo file(JSON);
    if (!JSON.isEmpty() && file.isFile())
        LoadFromFile(JSON, nullptr);
    else
        LoadFromString(JSON);
}

TJSON::TJSON(Platform::TStream& S, const Platform::TEncoding* Encoding)
    : TJSON()
{
    LoadFromStream(S, Encoding);
}

TJSON::TJSON(const QByteArray& Data, const Platform::TEncoding* Encoding)
    : TJSON()
{
    LoadFromBytes(Data, Encoding);
}

std::unique_ptr<TJSON> TJSON::CreateFromFile(const QString& N, const Platform::TEncoding* Encoding)
{
    Platform::TMemoryStream file;
    file.LoadFromFile(N);
    return std::make_unique<TJSON>(file.Bytes(), Encoding);
}

TJSON::~TJSON()
{
    Clear();
}

void TJSON::ensureTree()
{
    if (!m_tree) {
        m_tree = TJSONValue::makeObject();
        JV = m_tree.get();
    }
}

void TJSON::Clear()
{
    clearCache();
    JV = nullptr;
    m_tree.reset();
    ReadOnly = false;
    WriteOnly = false;
    Stream.reset();
    StreamMode = TStreamMode::Undefined;
    ReadEncoding = nullptr;
}

TJSON* TJSON::take(std::unique_ptr<TJSONValue> tree)
{
    if (m_tree)
        Clear();
    m_tree = std::move(tree);
    JV = m_tree.get();
    ReadOnly = true;
    return this;
}

TJSON* TJSON::LoadFromString(const QString& S)
{
    std::unique_ptr<TJSONValue> tree = ParseJSON(S);
    if (!tree)
        throw EJSONParseException(QStringLiteral("Invalid JSON String"));
    return take(std::move(tree));
}

TJSON* TJSON::LoadFromStream(Platform::TStream& S, const Platform::TEncoding* E)
{
    const Platform::TEncoding* encoding = E;
    if (!encoding) {
        const auto* text = dynamic_cast<const Platform::TStringStream*>(&S);
        encoding = text && text->Encoding() ? text->Encoding() : DefaultEncoding;
    }
    std::unique_ptr<TJSONValue> tree = ParseJSON(&S, encoding);
    if (!tree)
        throw EJSONParseException(QStringLiteral("Invalid JSON in ") + S.ClassName());
    return take(std::move(tree));
}

TJSON* TJSON::LoadFromBytes(const QByteArray& Data, const Platform::TEncoding* Encoding)
{
    std::unique_ptr<TJSONValue> tree = ParseJSON(Data, Encoding ? Encoding : DefaultEncoding);
    if (!tree)
        throw EJSONParseException(QStringLiteral("Invalid JSON data in Byte Array"));
    return take(std::move(tree));
}

TJSON* TJSON::LoadFromFile(const QString& FileName, const Platform::TEncoding* Encoding)
{
    Platform::TFileStream file(FileName, Platform::fmOpenRead | Platform::fmShareDenyWrite);
    return LoadFromStream(file, Encoding);
}

TJSON* TJSON::SaveToStream(Platform::TStream& S, const Platform::TEncoding* E, bool Formatted)
{
    const Platform::TEncoding* encoding = E;
    if (!encoding) {
        const auto* text = dynamic_cast<const Platform::TStringStream*>(&S);
        encoding = text && text->Encoding() ? text->Encoding() : DefaultEncoding;
    }
    S.WriteBytes(encoding->GetBytes(Formatted ? NiceJSON() : GetJSON()));
    return this;
}

TJSON* TJSON::SaveToStream(Platform::TStream& S, bool Formatted, const Platform::TEncoding* E)
{
    return SaveToStream(S, E, Formatted);
}

TJSON* TJSON::SaveToFile(const QString& FileName, const Platform::TEncoding* E, bool Formatted)
{
    // Written beside the target and renamed over it, so a failed save keeps the old file.
    QSaveFile file(FileName);
    const auto fail = [&file, &FileName]() {
        throw Platform::EFCreateError(
            QStringLiteral("Cannot create file \"%1\". %2")
                .arg(QDir::toNativeSeparators(QFileInfo(FileName).absoluteFilePath()), file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    Platform::TDeviceStream stream(file);
    SaveToStream(stream, E ? E : DefaultEncoding, Formatted);
    if (!file.commit())
        fail();
    return this;
}

TJSON* TJSON::SaveToFile(const QString& FileName, bool Formatted)
{
    return SaveToFile(FileName, nullptr, Formatted);
}

TJSON* TJSON::SaveToBytes(QByteArray& Data, const Platform::TEncoding* E, bool Formatted)
{
    Data = (E ? E : DefaultEncoding)->GetBytes(Formatted ? NiceJSON() : GetJSON());
    return this;
}

TJSON* TJSON::SaveToBytes(QByteArray& Data, bool Formatted)
{
    return SaveToBytes(Data, nullptr, Formatted);
}

QString TJSON::GetJSON() const
{
    return m_tree ? writeCompact(*m_tree) : QStringLiteral("{}");
}

QString TJSON::NiceJSON() const
{
    return Norvale::NiceJSON(this, 2);
}

std::unique_ptr<TJSON> TJSON::Clone() const
{
    // Straight from the text: a file that happens to be named like the text is not read.
    auto copy = std::make_unique<TJSON>();
    copy->LoadFromString(GetJSON());
    return copy;
}

Platform::TStream* TJSON::AsStream(const Platform::TEncoding* E)
{
    if (Stream) {
        Stream->SetPosition(0);
        return Stream.get();
    }
    const Platform::TEncoding* encoding = E ? E : DefaultEncoding;
    auto stream = std::make_unique<Platform::TMemoryStream>();
    if (StreamMode == TStreamMode::Undefined) {
        if (Count() > 0) {
            stream->WriteBytes(encoding->GetBytes(GetJSON()));
            stream->SetPosition(0);
            StreamMode = TStreamMode::Read;
        } else {
            ReadEncoding = encoding;
            StreamMode = TStreamMode::Write;
        }
    }
    Stream = std::move(stream);
    return Stream.get();
}

void TJSON::CheckReadable()
{
    TJSONElement::CheckReadable();
    if (StreamMode != TStreamMode::Write)
        return;
    StreamMode = TStreamMode::Undefined;
    const Platform::TEncoding* encoding = ReadEncoding;
    ReadEncoding = nullptr;
    std::unique_ptr<Platform::TMemoryStream> stream = std::move(Stream);
    if (stream && JV->isObject() && JV->pairs().empty()) {
        stream->SetPosition(0);
        LoadFromStream(*stream, encoding);
    }
}

void TJSON::CheckWritable()
{
    TJSONElement::CheckWritable();
    Stream.reset();
    StreamMode = TStreamMode::Undefined;
    ReadEncoding = nullptr;
}

} // namespace Norvale
