// SPDX-License-Identifier: MIT
// Any text parses as a command line, in both switch styles, and what is read back holds together.
#include "Korvex.CommandLine.h"
#include "System.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        const char* argv[] = { "quorrel" };
        Platform::SetProcessArguments(1, argv);
        return true;
    }();
    (void)ready;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const Korvex::TSwitchStyle style : { Korvex::TSwitchStyle::Windows, Korvex::TSwitchStyle::Posix }) {
        Korvex::TCommandLineParser parser(text, style);
        check(parser.ParamCount() >= 0);
        for (const QString& name : parser.Params())
            check(!name.isEmpty() && !parser.ParamStr(name, QString()).isEmpty());
        // Names are kept with "a" to "z" in upper case.
        for (const QString& name : parser.Switches())
            check(!name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) {
                return c >= QLatin1Char('a') && c <= QLatin1Char('z');
            }));
        (void)parser.CommandLine();
        parser.SingleCharParm('o');
        check(parser.ParamCount() >= 0);
    }
    return 0;
}
