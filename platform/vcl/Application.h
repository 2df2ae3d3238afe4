// Stands in for the form library's application object and its error handler.
// SPDX-License-Identifier: MIT
#pragma once

#include "Forms.h"

#include <QApplication>

#include <exception>
#include <functional>
#include <vector>

namespace Platform {

// The application object. Exceptions never cross the event loop: notify() catches them,
// swallows EAbort and shows every other error's message in a message box.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error the way the event loop does (nothing for EAbort).
    void HandleException(const std::exception_ptr& error);
    // Replaces the message box, for tests and headless runs; nullptr restores it.
    void SetExceptionHandler(std::function<void(const QString& message)> handler);

    // The caption of message boxes: the program's name.
    QString Title() const;

    // Kept for the windowing conventions of other desktops; the main window always has a
    // task-bar button here.
    bool MainFormOnTaskBar = true;

    // Creates a form of type T as a child of nothing, runs its creation steps once it is fully
    // constructed, and remembers the first one made as the main form.
    template<class T>
    T* CreateForm(T*& reference)
    {
        TFormPtr form(new T());
        reference = static_cast<T*>(form.get());
        adoptForm(std::move(form));
        return reference;
    }

    TForm* MainForm() const { return m_mainForm; }
    // True once the session asked the program to end (SIGTERM, SIGINT, SIGHUP): the main
    // window closes without waiting for the user.
    bool Terminating() const { return m_terminating; }
    // Runs the event loop until the main form closes, then frees every form created here.
    int Run();

private:
    void adoptForm(TFormPtr form);
    // Asked to end, the program's open questions and boxes close first, as their close
    // buttons would: a box left open would keep the program running without its window.
    void closeModalDialogs();
    void destroyForms();

    TForm* m_mainForm = nullptr;
    bool m_terminating = false;
    std::vector<TFormPtr> m_forms;
    std::function<void(const QString&)> m_exceptionHandler;
};

// The one application object, set while it exists.
extern TApplication* Application;

} // namespace Platform
