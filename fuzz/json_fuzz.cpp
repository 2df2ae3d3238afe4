// SPDX-License-Identifier: MIT
// Fuzzes TJSON loading: any bytes either load or raise EJSONParseException. A loaded document
// is walked and written in both text forms, and its compact text must load again.
#include "Norvale.JSON.h"

#include "Encodings.h"

#include <cstdint>
#include <cstdlib>

namespace {

void walk(Norvale::TJSONElement& element, int depth)
{
    if (depth > Norvale::MaxJSONDepth)
        std::abort();
    const int count = element.Count();
    for (int i = 0; i < count; ++i) {
        Norvale::TJSONElement* child = element.GetChild(i);
        QString text;
        element.TryGetString(child->Name(), text);
        Norvale::TDateTime moment = 0;
        element.TryGetDateTime(child->Name(), moment);
        if (child->IsString())
            Norvale::TryGetTimeStamp(child->AsString(), moment);
        if (Norvale::TJSONArray* array = child->AsArray()) {
            for (Norvale::TJSONElement* item : *array) {
                if (item->Value()->isObject())
                    walk(*item, depth + 1);
            }
        } else if (child->Value()->isObject()) {
            walk(*child, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        Norvale::TJSON doc(bytes, Platform::TEncoding::UTF8());
        walk(doc, 0);
        const QString compact = doc.GetJSON();
        doc.NiceJSON();
        Norvale::TJSON again;
        again.LoadFromString(compact);
        if (again.GetJSON() != compact)
            std::abort();
    } catch (const Norvale::EJSONParseException&) {
    }
    return 0;
}
