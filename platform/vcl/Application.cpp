// Stands in for the form library's application object and its error handler.
// SPDX-License-Identifier: MIT
#include "Application.h"

#include "Termination.h"
#include "Exceptions.h"

#include <QMessageBox>
#include <QTimer>

namespace Platform {

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    Application = this;
}

TApplication::~TApplication()
{
    destroyForms();
    Application = nullptr;
}

QString TApplication::Title() const
{
    return applicationName();
}

void TApplication::SetExceptionHandler(std::function<void(const QString&)> handler)
{
    m_exceptionHandler = std::move(handler);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

void TApplication::HandleException(const std::exception_ptr& error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
        return;
    } catch (const Exception& e) {
        message = e.Message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    if (m_exceptionHandler) {
        m_exceptionHandler(message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok, activeWindow());
    box.exec();
}

void TApplication::adoptForm(TFormPtr form)
{
    TForm* created = form.get();
    m_forms.push_back(std::move(form));
    if (!m_mainForm)
        m_mainForm = created;
    created->AfterConstruction();
}

int TApplication::Run()
{
    // Asked to end from outside, the program closes its main window as the user would.
    TTerminationWatcher termination;
    connect(&termination, &TTerminationWatcher::TerminationRequested, this, [this] {
        m_terminating = true;
        closeModalDialogs();
        // Once the boxes' own loops have ended: a question asked while closing must have
        // returned before the window can close again.
        QTimer::singleShot(0, this, [this] {
            if (m_mainForm)
                m_mainForm->close();
            else
                quit();
        });
    });
    if (m_mainForm && !m_mainForm->Destroying())
        m_mainForm->Show();
    const int code = m_mainForm ? exec() : 0;
    destroyForms();
    return code;
}

void TApplication::closeModalDialogs()
{
    // Each is closed as with its close button, innermost first; a window-modal one (a job's
    // progress) stays for the main window's own end, which finishes a running save.
    QWidget* last = nullptr;
    while (QWidget* modal = activeModalWidget()) {
        if (modal == last || modal->windowModality() != Qt::ApplicationModal)
            return;
        last = modal;
        modal->close();
    }
}

void TApplication::destroyForms()
{
    // Forms go in reverse order of creation, the main form last.
    while (!m_forms.empty())
        m_forms.pop_back();
    m_mainForm = nullptr;
}

} // namespace Platform
