// SPDX-License-Identifier: MIT
// json_memory: the peak resident memory that loading a JSON text into the value tree adds,
// as a multiple of the text's size. Prints one line per document; never run by CTest.
// The tree alone (parseJSONValue on UTF-8) or the whole load of a TJSON from UTF-8 bytes,
// with its decoding to UTF-16 and back.
// Usage: json_memory [ones|records] [megabytes] [tree|document]
#include "Norvale.JSON.h"

#include "Encodings.h"

#include <QByteArray>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

long peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// An array of ones: the smallest possible values, so the per-value cost shows.
QByteArray ones(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + 2);
    out += '[';
    while (out.size() < bytes)
        out += "1,";
    out += "1]";
    return out;
}

// Records of the kinds a settings or data file holds: short and long strings, integers,
// doubles, booleans, null and a small nested array.
QByteArray records(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + 256);
    out += "{\"records\":[";
    for (int i = 0; out.size() < bytes; ++i) {
        if (i > 0)
            out += ',';
        out += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"record " + QByteArray::number(i * 7919)
            + " Gr\xc3\xbc\xc3\x9f" "e\",\"price\":" + QByteArray::number(i / 997.0, 'g', 17)
            + ",\"active\":" + (i % 2 ? "true" : "false") + ",\"note\":null,\"tags\":[\"a\",\"b\","
            + QByteArray::number(i % 1000) + "]}";
    }
    out += "]}";
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    const bool wantRecords = argc > 1 && std::strcmp(argv[1], "records") == 0;
    const qsizetype megabytes = argc > 2 ? std::atoi(argv[2]) : 8;
    const QByteArray text = wantRecords ? records(megabytes << 20) : ones(megabytes << 20);
    const bool wantDocument = argc > 3 && std::strcmp(argv[3], "document") == 0;
    const long before = peakKiB();
    bool parsed = false;
    std::unique_ptr<Norvale::TJSON> document;
    std::unique_ptr<Norvale::TJSONValue> tree;
    if (wantDocument) {
        document = std::make_unique<Norvale::TJSON>(text, Platform::TEncoding::UTF8());
        parsed = document->IsValid();
    } else {
        tree = Norvale::parseJSONValue(text);
        parsed = tree != nullptr;
    }
    const long after = peakKiB();
    if (!parsed) {
        std::fprintf(stderr, "the document did not parse\n");
        return 1;
    }
    const double added = double(after - before) * 1024.0;
    std::printf("%s %s %.1f MB: peak +%.1f MB, %.1f x the text\n", wantDocument ? "document" : "tree",
        wantRecords ? "records" : "ones",
        double(text.size()) / 1048576.0, added / 1048576.0, added / double(text.size()));
    return 0;
}
