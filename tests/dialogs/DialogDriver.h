// SPDX-License-Identifier: MIT
// Drives modal windows from the event loop they run in.
#pragma once

#include "Application.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs act on the modal window of type T once it shows.
template<class T>
void whenModalShows(std::function<void(T*)> act)
{
    QTimer::singleShot(0, [act] {
        T* window = nullptr;
        QTRY_VERIFY((window = qobject_cast<T*>(QApplication::activeModalWidget())) && window->isVisible());
        act(window);
        // A failed check inside act leaves the window open: close it so the test can end.
        if (QTest::currentTestFailed())
            while (QWidget* open = QApplication::activeModalWidget())
                open->hide();
    });
}

// The main() of a suite whose dialogs take the program's main form ("MainForm") for their
// owner: the program's application and that form, then the suite. `prepare` runs first, once
// the application exists.
template<class Suite>
int runSuiteWithMainForm(int argc, char** argv, const std::function<void()>& prepare = nullptr)
{
    Platform::TApplication app(argc, argv);
    if (prepare)
        prepare();
    Platform::TForm* main = nullptr;
    app.CreateForm(main);
    main->setObjectName(QStringLiteral("MainForm"));
    Suite suite;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&suite, argc, argv);
}
