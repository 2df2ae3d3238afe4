// SPDX-License-Identifier: MIT
#include "BatchRun.h"

#include "BatchList.h"
#include "BatchNames.h"
#include "BatchPicture.h"
#include "QuorrelVersion.h"

#include <QDir>
#include <QElapsedTimer>

#include <atomic>
#include <thread>
#include <vector>

namespace Quorrel {

namespace {

void print(std::FILE* file, const QString& text)
{
    std::fputs(text.toUtf8().constData(), file);
    std::fflush(file);
}

// "1.0.3.0" shows as "1.0.3": the fourth number counts builds, not releases.
QString releaseVersion()
{
    QString version = QStringLiteral(QUORREL_PRODUCT_VERSION);
    if (version.count(QLatin1Char('.')) == 3)
        version.truncate(version.lastIndexOf(QLatin1Char('.')));
    return version;
}

} // namespace

int RunBatch(const BatchOptions& options, BatchProgress& progress)
{
    OutputClaims claims;
    std::atomic<qsizetype> next = 0;
    const auto work = [&] {
        BandStretcher stretcher;
        for (qsizetype i = next++; i < options.pictures.size(); i = next++) {
            const QString& picture = options.pictures[i];
            progress.started(picture);
            QElapsedTimer clock;
            clock.start();
            const PictureOutcome outcome = StretchPicture(
                options, picture, stretcher, claims, [&](int percent) { progress.progressed(picture, percent); });
            if (outcome.error.isEmpty())
                progress.written(picture, outcome.result, outcome.note, clock.elapsed());
            else
                progress.failed(picture, outcome.error, clock.elapsed());
        }
    };
    const qsizetype threads = std::min<qsizetype>(std::max(options.jobs, 1), options.pictures.size());
    std::vector<std::jthread> workers;
    for (qsizetype i = 1; i < threads; ++i)
        workers.emplace_back(work);
    work();
    workers.clear();
    return progress.finish() == 0 ? bsDone : bsSomeFailed;
}

int BatchMain(const QStringList& arguments, std::FILE* out, std::FILE* err, bool terminal)
{
    QString error;
    std::optional<BatchOptions> options = ReadBatchOptions(arguments, error);
    if (options && options->help) {
        print(out, BatchUsage());
        return bsDone;
    }
    if (options && options->version) {
        print(out, QStringLiteral("Quorrel %1\n").arg(releaseVersion()));
        return bsDone;
    }
    QStringList listed;
    if (options && !options->filesFrom.isEmpty()
        && ReadPictureListFile(options->filesFrom, options->nulSeparated, listed, error))
        options->pictures += listed;
    // Every shard decides the output on the whole list, so that all of them write alike.
    if (options && error.isEmpty())
        error = CheckOutput(*options);
    if (options && error.isEmpty() && OutputIsFolder(*options) && !QDir().mkpath(options->output))
        error = QStringLiteral("cannot make the output folder %1").arg(options->output);
    if (!error.isEmpty()) {
        print(err, QStringLiteral("quorrel: %1\nTry \"quorrel --help\" for more information.\n").arg(error));
        return bsBadOptions;
    }
    if (options->shards > 0)
        options->pictures = ShareOf(options->pictures, options->shard, options->shards);
    BatchProgress progress(out, err, terminal, int(options->pictures.size()), options->reportJson);
    const BatchProgress::MessageRoute route(progress);
    return RunBatch(*options, progress);
}

} // namespace Quorrel
