// SPDX-License-Identifier: MIT
#pragma once

#include "RecentPictures.h"
#include "RecentlyUsed.h"

#include <QObject>
#include <QPoint>
#include <QTemporaryDir>

#include <memory>

class QAction;
class QMenu;
class QMimeData;
class TMainForm;

class QLabel;

namespace Korvex {
class TCommandLineParser;
class TImageEnView;
} // namespace Korvex

namespace Quorrel {

// What the window has as a desktop program beyond its design: Edit, "Undo" and "Redo" of
// the document's commits; File, "Open Recent" and the desktop's recently-used list; pictures dropped on the
// window and the result dragged out of it; the hints in the empty views; and the word on the
// files of a start that named several. One per window, its child.
class DesktopIntegration : public QObject
{
    Q_OBJECT

public:
    explicit DesktopIntegration(TMainForm& form);

    // The one of form (nullptr before Install).
    static DesktopIntegration* Of(const TMainForm& form);
    static void Install(TMainForm& form);

    // Opens file as a second start would (the question about unsaved work first). False, and
    // the user told, when it no longer exists.
    bool openPicture(const QString& file);
    // After a start's command line was handled: when it named several files (a start from the
    // desktop), the user is told which were not opened.
    void commandLineHandled(const Korvex::TCommandLineParser& commandLine);
    // A start or a drop named several files, of which the window takes `taken`: the user is
    // told which it left.
    void reportUnopened(const QStringList& files, const QString& taken);

    RecentPictures& recent() { return m_recent; }
    QAction* undoAction() const { return m_undo; }
    QAction* redoAction() const { return m_redo; }
    QMenu* recentMenu() const { return m_recentMenu; }

    // The result as other programs take it when it is dragged out: a PNG file in a private
    // folder that lives as long as the window, as its address, and the picture itself.
    std::unique_ptr<QMimeData> resultMimeData();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Called as the window's destruction begins: its widgets still send events while they
    // go, but the window is no longer a TMainForm to read them with.
    void detach() { m_detached = true; }

private:
    void pictureOpened(const QString& file);
    void pictureSaved(const QString& file);
    void createUndo();
    void updateUndo();
    void createRecent();
    void fillRecentMenu();
    void createHints();
    void placeHint(Korvex::TImageEnView* view);
    bool hintEvent(QObject* watched, QEvent* event);
    bool dropEvent(QEvent* event);
    bool dragOutEvent(QEvent* event);

    TMainForm& m_form;
    bool m_detached = false;
    RecentPictures m_recent;
    RecentlyUsed m_recentlyUsed;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QMenu* m_recentMenu = nullptr;
    std::unique_ptr<QTemporaryDir> m_dragFolder;
    QPoint m_dragStart;
    bool m_dragArmed = false;
};

// The hint shown in view while it is empty, nullptr when it has none.
QLabel* EmptyViewHint(const Korvex::TImageEnView* view);

} // namespace Quorrel
