// SPDX-License-Identifier: MIT
#include "BatchOptions.h"

#include "CodecFormats.h"
#include "Korvex.CommandLine.h"
#include "System.h"

#include <QHash>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace Quorrel {

namespace {

// Switches that take a value, and on/off switches, as the grammar stores their names.
const QStringList kValueSwitches = { QStringLiteral("BAND"), QStringLiteral("SCALE"),
    QStringLiteral("OUTPUT"), QStringLiteral("FORMAT"), QStringLiteral("JOBS"), QStringLiteral("REPORT"),
    QStringLiteral("SHARD") };
const QStringList kFlagSwitches
    = { QStringLiteral("OVERWRITE"), QStringLiteral("HELP"), QStringLiteral("H"), QStringLiteral("VERSION") };
// The diagnostic switches belong to the units' start-up and are read there.
const QStringList kUnitSwitches = { QStringLiteral("DEBUG"), QStringLiteral("DEBUGLEVEL") };
// Switches whose value may be the next argument.
bool takesValue(const QString& name)
{
    return kValueSwitches.contains(name) || name == QLatin1String("DEBUGLEVEL");
}

// --files-from and -0 do not fit the grammar's names (a "-" inside switches a name off, a
// digit is no name), so they are taken before it: "--files-from[=VALUE]", one dash or two.
const QRegularExpression kFilesFrom(
    QStringLiteral("^--?files-from(?:[=:](.*))?$"), QRegularExpression::CaseInsensitiveOption);
const QLatin1String kNulSeparated("-0");

bool isSwitch(const QString& argument)
{
    return argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("--");
}

// Where a switch argument's name ends: at its value or flag.
qsizetype nameEnd(const QString& argument, qsizetype begin)
{
    qsizetype end = begin;
    while (end < argument.size() && !QStringLiteral("=:+-\" \t").contains(argument[end]))
        ++end;
    return end;
}

// One switch argument as grammar text, its value in double quotes so that blanks stay in it.
// A value switch without an attached value takes the next argument.
bool switchText(
    const QStringList& arguments, qsizetype& i, QString& text, QHash<QString, QString>& given, QString& error)
{
    const QString& argument = arguments[i];
    const qsizetype begin = argument.startsWith(QLatin1String("--")) ? 2 : 1;
    const qsizetype end = nameEnd(argument, begin);
    const QString name = argument.mid(begin, end - begin);
    given.insert(name.toUpper(), argument);
    QString rest = argument.mid(end);
    if (rest.isEmpty() && takesValue(name.toUpper())) {
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("--%1 needs a value").arg(name.toLower());
            return false;
        }
        rest = QLatin1Char('=') + arguments[++i];
    }
    if (rest.startsWith(QLatin1Char('=')) || rest.startsWith(QLatin1Char(':'))) {
        const QString value = rest.mid(1);
        if (value.contains(QLatin1Char('"'))) {
            error = QStringLiteral("the value of --%1 cannot hold a double quote").arg(name.toLower());
            return false;
        }
        rest = rest.left(1) + QLatin1Char('"') + value + QLatin1Char('"');
    }
    text += QStringLiteral(" -") + name + rest;
    return true;
}

std::optional<BandEdge> readEdge(QString text)
{
    text = text.trimmed();
    BandEdge edge;
    bool ok = false;
    if (text.endsWith(QLatin1Char('%'))) {
        edge.percent = true;
        edge.value = text.chopped(1).trimmed().toDouble(&ok);
        ok = ok && std::isfinite(edge.value) && edge.value >= 0 && edge.value <= 100;
    } else {
        edge.value = text.toInt(&ok);
        ok = ok && edge.value >= 0;
    }
    return ok ? std::optional<BandEdge>(edge) : std::nullopt;
}

bool readBand(const QString& text, BatchOptions& options, QString& error)
{
    const QStringList edges = text.split(QLatin1Char(':'));
    const auto top = edges.size() == 2 ? readEdge(edges[0]) : std::nullopt;
    const auto bottom = edges.size() == 2 ? readEdge(edges[1]) : std::nullopt;
    if (!top || !bottom) {
        error = QStringLiteral("--band wants TOP:BOTTOM in rows or percentages of the height, "
                               "such as 120:340 or 25%:60%, not \"%1\"")
                    .arg(text);
        return false;
    }
    if (top->percent == bottom->percent && bottom->value <= top->value) {
        error = QStringLiteral("--band %1 holds no row: BOTTOM, the first row below the band, "
                               "must be greater than TOP")
                    .arg(text);
        return false;
    }
    options.top = *top;
    options.bottom = *bottom;
    return true;
}

bool readNumber(const QString& name, const QString& text, int low, int high, int& number, QString& error)
{
    bool ok = false;
    number = text.trimmed().toInt(&ok);
    if (ok && number >= low && number <= high)
        return true;
    error = QStringLiteral("--%1 wants a whole number from %2 to %3, not \"%4\"")
                .arg(name.toLower())
                .arg(low)
                .arg(high)
                .arg(text);
    return false;
}

// The list of --files-from: attached to the switch (match) or the next argument.
bool readFilesFrom(const QStringList& arguments, qsizetype& i, const QRegularExpressionMatch& match,
    BatchOptions& options, QString& error)
{
    if (match.hasCaptured(1))
        options.filesFrom = match.captured(1);
    else if (i + 1 < arguments.size())
        options.filesFrom = arguments[++i];
    else {
        error = QStringLiteral("--files-from needs a value");
        return false;
    }
    if (options.filesFrom.isEmpty()) {
        error = QStringLiteral("--files-from wants a file, or \"-\" for the standard input");
        return false;
    }
    return true;
}

// "K/N": the K-th of N shares.
bool readShard(const QString& text, BatchOptions& options, QString& error)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    bool shardOk = false;
    bool shardsOk = false;
    const int shard = parts.size() == 2 ? parts[0].trimmed().toInt(&shardOk) : 0;
    const int shards = parts.size() == 2 ? parts[1].trimmed().toInt(&shardsOk) : 0;
    if (!shardOk || !shardsOk || shards < 1 || shard < 1 || shard > shards) {
        error = QStringLiteral("--shard wants K/N, the K-th of N shares with K from 1 to N, "
                               "such as 2/8, not \"%1\"")
                    .arg(text);
        return false;
    }
    options.shard = shard;
    options.shards = shards;
    return true;
}

bool writable(const QString& extension)
{
    const Platform::TCodecFormat* format = Platform::CodecOfExtension(extension);
    return format && format->writer != Platform::TCodecLibrary::None;
}

} // namespace

int BandEdge::row(int height) const
{
    return percent ? int(std::lround(value * height / 100.0)) : int(value);
}

std::optional<BandOperation> BandOperationFor(const BatchOptions& options, int height, QString& error)
{
    const int top = options.top.row(height);
    const int bottom = options.bottom.row(height);
    if (top < 0 || bottom > height || bottom <= top) {
        error = QStringLiteral("the band of rows %1 to %2 does not fit its %3 rows").arg(top).arg(bottom).arg(height);
        return std::nullopt;
    }
    return BandOperation(top, bottom, options.scale);
}

bool IsBatchCommandLine(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const Korvex::TCommandLineParser commandLine(Platform::CommandLineText(arguments));
    for (const QStringList* names : { &kValueSwitches, &kFlagSwitches })
        for (const QString& name : *names)
            if (commandLine.Switch(name) || !commandLine.ParamStr(name, QString()).isEmpty())
                return true;
    return std::any_of(arguments.begin(), arguments.end(),
        [](const QString& argument) { return argument == kNulSeparated || kFilesFrom.match(argument).hasMatch(); });
}

std::optional<BatchOptions> ReadBatchOptions(const QStringList& arguments, QString& error)
{
    BatchOptions options;
    QString text;
    QHash<QString, QString> given; // each switch as the user wrote it, by its name
    bool switchesEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!switchesEnded && arguments[i] == QLatin1String("--"))
            switchesEnded = true;
        else if (switchesEnded || !isSwitch(arguments[i]))
            options.pictures.append(arguments[i]);
        else if (arguments[i] == kNulSeparated)
            options.nulSeparated = true;
        else if (const QRegularExpressionMatch filesFrom = kFilesFrom.match(arguments[i]); filesFrom.hasMatch()) {
            if (!readFilesFrom(arguments, i, filesFrom, options, error))
                return std::nullopt;
        } else if (!switchText(arguments, i, text, given, error))
            return std::nullopt;
    }

    const Korvex::TCommandLineParser parser(text);
    for (const QString& name : parser.Switches() + parser.Params()) {
        if (!kValueSwitches.contains(name) && !kFlagSwitches.contains(name)
            && !kUnitSwitches.contains(name)) {
            error = QStringLiteral(
                "unknown option %1 (a picture whose name begins with \"-\" goes after \"--\")")
                        .arg(given.value(name, QStringLiteral("--") + name.toLower()));
            return std::nullopt;
        }
    }
    options.help = parser.Switch(QStringLiteral("HELP")) || parser.Switch(QStringLiteral("H"));
    options.version = parser.Switch(QStringLiteral("VERSION"));
    if (options.help || options.version)
        return options;
    options.overwrite = parser.Switch(QStringLiteral("OVERWRITE"));

    const auto value
        = [&parser](const char* name) { return parser.ParamStr(QLatin1String(name), QString(), QString()); };
    if (value("BAND").isEmpty() || value("SCALE").isEmpty()) {
        error = QStringLiteral("a batch run needs both --band TOP:BOTTOM and --scale N");
        return std::nullopt;
    }
    if (!readBand(value("BAND"), options, error)
        || !readNumber(QStringLiteral("scale"), value("SCALE"), BandOperation::kMinScale,
            BandOperation::kMaxScale, options.scale, error))
        return std::nullopt;
    options.jobs = std::clamp(QThread::idealThreadCount(), 1, 4);
    if (!value("JOBS").isEmpty()
        && !readNumber(QStringLiteral("jobs"), value("JOBS"), 1, 64, options.jobs, error))
        return std::nullopt;
    options.format = value("FORMAT");
    if (options.format.startsWith(QLatin1Char('.')))
        options.format.remove(0, 1);
    if (!options.format.isEmpty() && !writable(options.format)) {
        error = QStringLiteral("--format %1: Quorrel cannot write that format").arg(options.format);
        return std::nullopt;
    }
    options.output = value("OUTPUT");
    const QString report = value("REPORT");
    options.reportJson = report.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
    if (!report.isEmpty() && !options.reportJson) {
        error = QStringLiteral("--report knows only json, not \"%1\"").arg(report);
        return std::nullopt;
    }
    if (!value("SHARD").isEmpty() && !readShard(value("SHARD"), options, error))
        return std::nullopt;
    if (options.nulSeparated && options.filesFrom.isEmpty()) {
        error = QStringLiteral("-0 reads the list of --files-from: give one");
        return std::nullopt;
    }
    if (options.pictures.isEmpty() && options.filesFrom.isEmpty()) {
        error = QStringLiteral("no picture given");
        return std::nullopt;
    }
    return options;
}

QString BatchUsage()
{
    return QStringLiteral(
        "Usage: quorrel [PICTURE...]\n"
        "       quorrel --band TOP:BOTTOM --scale N [OPTION...] PICTURE...\n"
        "\n"
        "Without --band and --scale Quorrel opens its window on the first PICTURE.\n"
        "With them it works without a window: it resamples the band of rows TOP to\n"
        "BOTTOM of every PICTURE (BOTTOM is the first row below the band) to N percent\n"
        "of its height, keeps the rows above and below as they are, and writes each\n"
        "result as a new file.\n"
        "\n"
        "  --band TOP:BOTTOM   the band, in picture rows (120:340) or in percentages of\n"
        "                      the height (25%:60%)\n"
        "  --scale N           the band's new height, %1\n"
        "  --output PATH       a file (for one picture) or a folder (a name ending in\n"
        "                      \"/\" or one that exists; made when missing), where each\n"
        "                      result keeps its picture's name; by default\n"
        "                      NAME-stretched.EXT is written beside each picture\n"
        "  --format EXT        the format to write: png, jpg, webp, tif, bmp, ...; by\n"
        "                      default each picture's own, PNG where that has no writer\n"
        "  --jobs N            pictures worked on at once (default: up to 4)\n"
        "  --overwrite         replace files that exist, the pictures themselves too\n"
        "  --files-from FILE   also the pictures FILE names, one a line (\"-\": the\n"
        "                      standard input); an empty list is nothing to do\n"
        "  -0                  the names in FILE end with NUL characters, as find's\n"
        "                      -print0 and xargs -0 have them\n"
        "  --report json       one JSON object a picture on the standard output:\n"
        "                      input, output, status (\"written\" or \"failed\"),\n"
        "                      message, milliseconds; the other lines then go to the\n"
        "                      standard error\n"
        "  --shard K/N         only the K-th of N equal shares of the pictures, sorted\n"
        "                      by name (K from 1 to N): N runs together do every\n"
        "                      picture once, such as the tasks of a Slurm array job\n"
        "  --help              show this text and end\n"
        "  --version           show the version and end\n"
        "\n"
        "A file that exists is never replaced without --overwrite. Exit status: 0 when\n"
        "every picture was written, 1 when any failed, 2 for options that make no sense.\n")
        .arg(BandOperation::scaleRangeText());
}

} // namespace Quorrel
