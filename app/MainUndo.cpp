// SPDX-License-Identifier: MIT
// Edit, "Undo" and "Redo": commits are taken back and done again with the picture, band and
// scale they replaced.
#include "Main.h"
#include "MainDesktop.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSpinBox>

using Quorrel::TOutcome;

namespace Quorrel {

namespace {

void apply(TMainForm& form, const BandState& state)
{
    if (form.Document->restore(state).kind != TOutcome::Done)
        return;
    // The box follows the document; the scale it sets is the document's already.
    const QSignalBlocker quiet(form.Scale);
    form.Scale->setValue(form.Document->scale());
}

} // namespace

void DesktopIntegration::createUndo()
{
    auto* edit = new QMenu(QStringLiteral("&Edit"), &m_form);
    edit->setObjectName(QStringLiteral("EditMenu"));
    m_form.menuBar()->insertMenu(m_form.Help1->menuAction(), edit);
    m_undo = edit->addAction(QStringLiteral("&Undo Commit"));
    m_undo->setObjectName(QStringLiteral("UndoItem"));
    m_undo->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Z));
    m_redo = edit->addAction(QStringLiteral("&Redo Commit"));
    m_redo->setObjectName(QStringLiteral("RedoItem"));
    m_redo->setShortcuts({ QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z),
        QKeySequence(Qt::ControlModifier | Qt::Key_Y) });
    connect(m_undo, &QAction::triggered, this, &DesktopIntegration::undo);
    connect(m_redo, &QAction::triggered, this, &DesktopIntegration::redo);
    connect(&m_history, &CommitHistory::changed, this, &DesktopIntegration::updateUndo);
    // The Scale box's own text undo would otherwise take the keys while it has the focus.
    m_form.Scale->installEventFilter(this);
    if (QLineEdit* text = m_form.Scale->findChild<QLineEdit*>())
        text->installEventFilter(this);
    updateUndo();
}

void DesktopIntegration::commitStarting()
{
    // Only a commit that will happen is a step.
    if (!m_form.Document->isBusy() && m_form.Document->hasResult())
        m_history.recordCommit(m_form.Document->snapshot());
}

void DesktopIntegration::undo()
{
    if (m_form.Document->isBusy())
        return;
    if (const std::optional<BandState> back = m_history.undo(m_form.Document->snapshot()))
        apply(m_form, *back);
}

void DesktopIntegration::redo()
{
    if (m_form.Document->isBusy())
        return;
    if (const std::optional<BandState> forward = m_history.redo(m_form.Document->snapshot()))
        apply(m_form, *forward);
}

void DesktopIntegration::updateUndo()
{
    m_undo->setEnabled(m_history.canUndo());
    m_redo->setEnabled(m_history.canRedo());
}

} // namespace Quorrel
