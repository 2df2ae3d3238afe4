// SPDX-License-Identifier: MIT
// Edit, "Undo" and "Redo": commits are taken back and done again with the picture, band and
// scale they replaced.
#include "Main.h"
#include "MainDesktop.h"

#include "Korvex.ImageEn.Helpers.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSpinBox>

using Korvex::TImageEnViewHelper::GetSel;
using Korvex::TImageEnViewHelper::SetSel;

namespace Quorrel {

namespace {

BandState capture(const TMainForm& form)
{
    return { form.Master->IEBitmap().Image(), GetSel(*form.Master), form.Scale->value(), form.Edited() };
}

void apply(TMainForm& form, const BandState& state)
{
    form.Master->Assign(state.master);
    {
        // The preview below is made once, for the band that comes back.
        const QSignalBlocker quiet(form.Scale);
        form.Scale->setValue(state.scale);
    }
    if (state.band.IsEmpty()) {
        form.Master->Deselect();
    } else {
        SetSel(*form.Master, state.band);
        form.MakePreview(form.Master->IEBitmap(), state.band);
    }
    form.SetEdited(state.edited);
}

} // namespace

void DesktopIntegration::createUndo()
{
    auto* edit = new QMenu(QStringLiteral("Edit"), &m_form);
    edit->setObjectName(QStringLiteral("EditMenu"));
    m_form.menuBar()->insertMenu(m_form.Help1->menuAction(), edit);
    m_undo = edit->addAction(QStringLiteral("Undo Commit"));
    m_undo->setObjectName(QStringLiteral("UndoItem"));
    m_undo->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Z));
    m_redo = edit->addAction(QStringLiteral("Redo Commit"));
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
    m_history.recordCommit(capture(m_form));
}

void DesktopIntegration::undo()
{
    if (const std::optional<BandState> back = m_history.undo(capture(m_form)))
        apply(m_form, *back);
}

void DesktopIntegration::redo()
{
    if (const std::optional<BandState> forward = m_history.redo(capture(m_form)))
        apply(m_form, *forward);
}

void DesktopIntegration::updateUndo()
{
    m_undo->setEnabled(m_history.canUndo());
    m_redo->setEnabled(m_history.canRedo());
}

} // namespace Quorrel
