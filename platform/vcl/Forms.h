// Stands in for the form library's form class and its life cycle.
// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>

namespace Platform {

// A top-level form. Its creation steps run once the object is fully constructed and its
// destruction steps before any member is destroyed, so virtual calls in them reach the
// derived class: create forms through TFormPtr (or TApplication::CreateForm), whose deleter
// runs BeforeDestruction() first.
class TForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Event handlers of the form, in the manner of its designer: assigned by the derived
    // form, cleared to stop them.
    std::function<void()> OnCreate;
    std::function<void()> OnDestroy;
    std::function<void()> OnActivate;
    std::function<void()> OnResize;

    void AfterConstruction();
    void BeforeDestruction();
    bool Destroying() const { return m_destroying; }

    void Show();
    // The plain class name of the form, as traces print it ("TMainForm").
    virtual QString ClassName() const { return QStringLiteral("TForm"); }

    struct Deleter
    {
        void operator()(TForm* form) const;
    };

protected:
    // The creation steps; the default runs OnCreate.
    virtual void DoCreate();
    // The destruction steps; the default runs OnDestroy.
    virtual void DoDestroy();
    // Runs on every activation of the window; the default runs OnActivate.
    virtual void Activate();

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_created = false;
    bool m_destroying = false;
};

using TFormPtr = std::unique_ptr<TForm, TForm::Deleter>;

template<class T, class... Args>
std::unique_ptr<T, TForm::Deleter> MakeForm(Args&&... args)
{
    std::unique_ptr<T, TForm::Deleter> form(new T(std::forward<Args>(args)...));
    form->AfterConstruction();
    return form;
}

} // namespace Platform
