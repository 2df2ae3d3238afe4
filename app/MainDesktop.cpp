// SPDX-License-Identifier: MIT
// The window's desktop integration: installing it, the hooks of the file commands, the
// question before a picture is replaced, and the word on files that were not opened.
#include "MainDesktop.h"

#include "Common.h"
#include "Main.h"

#include "Korvex.CommandLine.h"
#include "Korvex.Prompts.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace Quorrel {

DesktopIntegration::DesktopIntegration(TMainForm& form)
    : QObject(&form)
    , m_form(form)
    , m_recent(INI())
{
    setObjectName(QStringLiteral("DesktopIntegration"));
}

DesktopIntegration* DesktopIntegration::Of(const TMainForm& form)
{
    return form.findChild<DesktopIntegration*>(QString(), Qt::FindDirectChildrenOnly);
}

void DesktopIntegration::Install(TMainForm& form)
{
    auto* desktop = new DesktopIntegration(form);
    desktop->createUndo();
    desktop->createRecent();
    desktop->createHints();
    connect(form.Document, &BandDocument::loaded, desktop, &DesktopIntegration::pictureOpened);
    connect(form.Document, &BandDocument::saved, desktop, &DesktopIntegration::pictureSaved);
    form.setAcceptDrops(true);
    form.installEventFilter(desktop);
    form.Final->installEventFilter(desktop);
}

void DesktopIntegration::pictureOpened(const QString& file)
{
    m_recent.add(file);
    m_recentlyUsed.add(file);
}

void DesktopIntegration::pictureSaved(const QString& file)
{
    m_recent.add(file);
    m_recentlyUsed.add(file);
}

bool DesktopIntegration::openPicture(const QString& file)
{
    if (!QFileInfo(file).isFile()) {
        Korvex::MsgDlg(
            QStringLiteral("\"%1\" no longer exists.").arg(file), Korvex::mtError, { Korvex::mbOK }, 0);
        return false;
    }
    m_form.LoadFile(file);
    return true;
}

void DesktopIntegration::reportUnopened(const QStringList& files, const QString& taken)
{
    QStringList others;
    for (const QString& file : files)
        if (file != taken)
            others.append(QFileInfo(file).fileName());
    if (others.isEmpty())
        return;
    QString text = taken.isEmpty()
        ? QStringLiteral("None of these is a picture Quorrel opens:")
        : QStringLiteral("Quorrel works on one picture at a time and takes \"%1\". Not opened:")
              .arg(QFileInfo(taken).fileName());
    text += QStringLiteral("\n\n") + others.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nTo stretch many pictures at once, run "
                         "\"quorrel --band TOP:BOTTOM --scale N PICTURE...\" in a terminal.");
    Korvex::MsgDlg(text, Korvex::mtInformation, { Korvex::mbOK }, 0);
}

namespace {

bool isUndoKey(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
        || key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)
        || key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
}

} // namespace

bool DesktopIntegration::eventFilter(QObject* watched, QEvent* event)
{
    if (m_detached)
        return false;
    if (watched == &m_form)
        return dropEvent(event);
    if (event->type() == QEvent::ShortcutOverride
        && (watched == m_form.Scale || qobject_cast<QLineEdit*>(watched))) {
        if (!isUndoKey(static_cast<QKeyEvent*>(event)))
            return false;
        // Not taken by the Scale box's own text undo: the window's Undo and Redo get the keys.
        event->ignore();
        return true;
    }
    if (watched == m_form.Final && dragOutEvent(event))
        return true;
    return hintEvent(watched, event);
}

void DesktopIntegration::commandLineHandled(const Korvex::TCommandLineParser& commandLine)
{
    if (commandLine.ParamCount() < 2)
        return;
    QStringList files;
    for (int i = 1; i <= commandLine.ParamCount(); ++i)
        files.append(commandLine.ParamStr(i));
    // From the event loop, after the picture's own opening: a forwarded line is answered at once.
    QTimer::singleShot(0, this, [this, files] { reportUnopened(files, files.first()); });
}

} // namespace Quorrel
