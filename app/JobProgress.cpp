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

void ShowProgress(QWidget* parent, DocumentJob* job)
{
    if (job->isFinished())
        return;
    auto* progress = new QProgressDialog(describe(*job), QStringLiteral("Cancel"), 0, 0, parent);
    progress->setObjectName(QStringLiteral("JobProgress"));
    progress->setWindowTitle(QStringLiteral("Quorrel"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->hide();
    auto* showLater = new QTimer(progress);
    showLater->setSingleShot(true);
    QObject::connect(showLater, &QTimer::timeout, progress, &QWidget::show);
    showLater->start(kShowAfterMs);
    const QPointer<DocumentJob> watched(job);
    QObject::connect(progress, &QProgressDialog::canceled, progress, [progress, watched] {
        // After the job has ended there is nothing left to cancel.
        if (!watched || watched->isFinished())
            return;
        watched->cancel();
        // A load has ended with that; a save finishes its file or cleans up first.
        if (watched && !watched->isFinished()) {
            progress->setLabelText(QStringLiteral("Cancelling..."));
            progress->setCancelButton(nullptr);
            progress->show();
        }
    });
    // Gone before the outcome is delivered: a failure is told in a box of its own.
    // reset() also stops the dialog's own show timer, which would otherwise bring it up over
    // the box that tells the outcome, where Return would press its Cancel button.
    auto remove = [progress, showLater] {
        showLater->stop();
        progress->reset();
        progress->hide();
        progress->deleteLater();
    };
    QObject::connect(job, &DocumentJob::ending, progress, remove);
    QObject::connect(job, &QObject::destroyed, progress, remove);
}

TOutcome RunWithProgress(QWidget* parent, DocumentJob* job)
{
    TOutcome outcome = job->outcome();
    if (job->isFinished())
        return outcome;
    QEventLoop loop;
    bool ended = false;
    QObject::connect(job, &DocumentJob::finished, &loop, [&](const TOutcome& result) {
        ended = true;
        outcome = result;
        loop.quit();
    });
    // Its owner gone (the window closing), the job has let its work go.
    QObject::connect(job, &QObject::destroyed, &loop, [&] {
        if (!ended)
            outcome = TOutcome::cancelled();
        loop.quit();
    });
    ShowProgress(parent, job);
    loop.exec();
    return outcome;
}

} // namespace Quorrel
