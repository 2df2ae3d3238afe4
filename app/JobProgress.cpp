// SPDX-License-Identifier: MIT
#include "JobProgress.h"

#include "Korvex.FileHelpers.h"

#include <QEventLoop>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

namespace Quorrel {

namespace {

constexpr int kShowAfterMs = 500;

QString describe(const DocumentJob& job)
{
    const QString name = Korvex::TPathStrHelper::NameOnly(job.fileName());
    return job.kind() == DocumentJob::Kind::Save ? QStringLiteral("Saving \"%1\"...").arg(name)
                                                 : QStringLiteral("Loading \"%1\"...").arg(name);
}

} // namespace

TOutcome RunWithProgress(QWidget* parent, DocumentJob* job)
{
    QPointer<DocumentJob> watched(job);
    TOutcome outcome = job->outcome();
    if (job->isFinished())
        return outcome;
    QEventLoop loop;
    QObject::connect(job, &DocumentJob::finished, &loop, [&](const TOutcome& result) {
        outcome = result;
        loop.quit();
    });

    QProgressDialog progress(describe(*job), QStringLiteral("Cancel"), 0, 0, parent);
    progress.setObjectName(QStringLiteral("JobProgress"));
    progress.setWindowTitle(QStringLiteral("Quorrel"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setMinimumDuration(0);
    progress.hide();
    bool ended = false;
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&] {
        // After the job has ended there is nothing left to cancel.
        if (ended)
            return;
        if (watched)
            watched->cancel();
        progress.setLabelText(QStringLiteral("Cancelling..."));
        progress.setCancelButton(nullptr);
        progress.show();
    });
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &progress, [&] { progress.show(); });
    showLater.start(kShowAfterMs);
    // Gone before the outcome is delivered: a failure is told in a box of its own.
    // reset() also stops the dialog's own show timer, which would otherwise bring it up over
    // the box that tells the outcome, where Return would press its Cancel button.
    QObject::connect(job, &DocumentJob::ending, &progress, [&] {
        ended = true;
        showLater.stop();
        progress.reset();
        progress.hide();
    });

    loop.exec();
    return outcome;
}

} // namespace Quorrel
