// Stands in for the form library's form class and its life cycle.
// SPDX-License-Identifier: MIT
#include "Forms.h"

#include <QEvent>

namespace Platform {

TForm::TForm(QWidget* parent)
    : QMainWindow(parent)
{
}

TForm::~TForm() = default;

void TForm::Deleter::operator()(TForm* form) const
{
    if (!form)
        return;
    form->BeforeDestruction();
    delete form; // NOLINT(cppcoreguidelines-owning-memory): the one place a form is freed
}

void TForm::AfterConstruction()
{
    if (m_created)
        return;
    m_created = true;
    DoCreate();
}

void TForm::BeforeDestruction()
{
    if (m_destroying)
        return;
    m_destroying = true;
    if (m_created)
        DoDestroy();
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate();
}

void TForm::DoDestroy()
{
    if (OnDestroy)
        OnDestroy();
}

void TForm::Activate()
{
    if (OnActivate)
        OnActivate();
}

void TForm::Show()
{
    show();
}

bool TForm::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return handled;
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (OnResize)
        OnResize();
}

} // namespace Platform
