// SPDX-License-Identifier: MIT
// Drives modal windows from the event loop they run in.
#pragma once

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
