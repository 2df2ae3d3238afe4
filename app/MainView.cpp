// SPDX-License-Identifier: MIT
// The View menu: zoom in and out, fit and 100 %, for the view that has the focus (the Master
// view when none has). Each view opens a new picture fitted; the result view shows a small
// result at 100 % at most until it is zoomed in.
#include "Main.h"

#include "Guarded.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

void TMainForm::createViewMenu()
{
    Final->SetAutoStretch(false);

    ViewMenu = new QMenu(QStringLiteral("&View"), this);
    ViewMenu->setObjectName(QStringLiteral("ViewMenu"));
    ViewMenu->setAccessibleName(QStringLiteral("View"));
    menuBar()->insertMenu(Help1->menuAction(), ViewMenu);
    using Quorrel::Guarded;
    auto item = [this](const char* name, const QString& caption, const QList<QKeySequence>& keys,
                    void (Platform::TImageEnView::*zoom)()) {
        QAction* action = ViewMenu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        addAction(action);
        connect(action, &QAction::triggered, this, Guarded([this, zoom] { (zoomedView()->*zoom)(); }));
        return action;
    };
    ZoomInItem = item("ZoomInItem", QStringLiteral("Zoom &In"),
        { QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal) },
        &Platform::TImageEnView::ZoomIn);
    ZoomOutItem = item("ZoomOutItem", QStringLiteral("Zoom &Out"), { QKeySequence(Qt::CTRL | Qt::Key_Minus) },
        &Platform::TImageEnView::ZoomOut);
    ZoomFitItem = item(
        "ZoomFitItem", QStringLiteral("&Fit"), { QKeySequence(Qt::CTRL | Qt::Key_0) }, &Platform::TImageEnView::ZoomFit);
    Zoom100Item = item("Zoom100Item", QStringLiteral("&100 %"), { QKeySequence(Qt::CTRL | Qt::Key_1) },
        &Platform::TImageEnView::Zoom100);

    // A new picture opens fitted in every view.
    connect(Document, &Quorrel::BandDocument::loaded, this, Guarded([this] {
        for (Korvex::TImageEnView* view : { Master, Selection, Final })
            view->ZoomFit();
    }));
}

Korvex::TImageEnView* TMainForm::zoomedView() const
{
    for (Korvex::TImageEnView* view : { Master, Selection, Final })
        if (view->hasFocus())
            return view;
    return Master;
}
