// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Prompts.h"

#include "Korvex.Prompts.h"

#include <QApplication>
#include <QProgressDialog>

#include <memory>

namespace Korvex {

namespace {

class TPromptUpdateHost : public TUpdateHost
{
public:
    explicit TPromptUpdateHost(const TUpdateWindow& window)
        : m_window(window)
    {
    }

    bool ConfirmDefYes(const QString& question) override
    {
        return Korvex::ConfirmDefYes(question, false, mbAbort);
    }
    bool ConfirmDefNo(const QString& question) override
    {
        return Korvex::ConfirmDefNo(question, false, mbAbort);
    }
    void ErrorMsg(const QString& message) override { Korvex::ErrorMsg(message, mbAbort); }
    void Warn(const QString& message) override { MsgDlg(message, mtWarning, { mbOK }, 0, mbOK); }
    void Inform(const QString& message) override { MsgDlg(message, mtInformation, { mbOK }, 0, mbOK); }
    bool PrepareHandOver() override
    {
        m_progress.reset();
        return !m_window.SaveEdits || m_window.SaveEdits();
    }
    void HandOver() override
    {
        if (m_window.Close)
            m_window.Close();
    }
    bool Progress(qint64 received, qint64 total) override
    {
        if (!m_progress) {
            m_progress = std::make_unique<QProgressDialog>(QStringLiteral("Downloading the new version..."),
                QStringLiteral("Cancel"), 0, 100, QApplication::activeWindow());
            m_progress->setWindowTitle(QApplication::applicationDisplayName());
            m_progress->setWindowModality(Qt::WindowModal);
            m_progress->setMinimumDuration(500);
        }
        if (total > 0)
            m_progress->setValue(int(received * 100 / total));
        return !m_progress->wasCanceled();
    }

private:
    const TUpdateWindow& m_window;
    std::unique_ptr<QProgressDialog> m_progress;
};

} // namespace

bool CheckUpdate(const QUuid& ID, bool Force, bool RunUpdate, const TUpdateWindow& window)
{
    TPromptUpdateHost host(window);
    return CheckUpdate(ID, Force, RunUpdate, host);
}

} // namespace Korvex
