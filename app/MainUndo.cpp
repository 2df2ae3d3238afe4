// SPDX-License-Identifier: MIT
// Edit, "Undo Commit" and "Redo Commit": the document keeps the steps and takes them back; the
// menu shows whether it can, and the views follow the document's signals.
#include "Main.h"
#include "MainDesktop.h"

#include "Guarded.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>

namespace Quorrel {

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
    BandDocument* document = m_form.Document;
    connect(m_undo, &QAction::triggered, document, Guarded([document] { document->undoCommit(); }));
    connect(m_redo, &QAction::triggered, document, Guarded([document] { document->redoCommit(); }));
    connect(document, &BandDocument::historyChanged, this, &DesktopIntegration::updateUndo);
    connect(document, &BandDocument::busyChanged, this, &DesktopIntegration::updateUndo);
    // The Scale box's own text undo would otherwise take the keys while it has the focus.
    m_form.Scale->installEventFilter(this);
    if (QLineEdit* text = m_form.Scale->findChild<QLineEdit*>())
        text->installEventFilter(this);
    updateUndo();
}

void DesktopIntegration::updateUndo()
{
    const BandDocument& document = *m_form.Document;
    m_undo->setEnabled(document.canUndoCommit());
    m_redo->setEnabled(document.canRedoCommit());
}

} // namespace Quorrel
