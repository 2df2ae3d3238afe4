// SPDX-License-Identifier: MIT
// The message boxes: MsgDlg in both forms, ErrorMsg, Abort and Confirm.
#include "Korvex.Prompts.h"

#include "Korvex.Keyboard.h"

#include "Korvex.Types.h"
#include "Korvex.VCL.Funcs.h"
#include "Exceptions.h"
#include "Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

namespace Korvex {

bool AutoReply = false;
QString AbortCaption = QStringLiteral("&Abort");

namespace {



QString titleOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QStringLiteral("Warning");
    case mtError:
        return QStringLiteral("Error");
    case mtInformation:
        return QStringLiteral("Information");
    case mtConfirmation:
        return QStringLiteral("Confirm");
    default:
        return Platform::Application ? Platform::Application->Title() : QCoreApplication::applicationName();
    }
}

QMessageBox::Icon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

TModalResult showBox(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int defaultButton)
{
    TMessageForm box(text, type, buttons, defaultButton);
    box.exec();
    return box.Result();
}

} // namespace

QString ButtonCaption(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes:
        return QStringLiteral("&Yes");
    case mbNo:
        return QStringLiteral("&No");
    case mbOK:
        return QStringLiteral("OK");
    case mbCancel:
        return QStringLiteral("Cancel");
    case mbAbort:
        return AbortCaption;
    case mbRetry:
        return QStringLiteral("&Retry");
    case mbIgnore:
        return QStringLiteral("&Ignore");
    case mbAll:
        return QStringLiteral("&All");
    case mbNoToAll:
        return QStringLiteral("N&o to All");
    case mbYesToAll:
        return QStringLiteral("Yes to &All");
    case mbHelp:
        return QStringLiteral("&Help");
    case mbClose:
        return QStringLiteral("&Close");
    }
    return QString();
}

TMessageForm::TMessageForm(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int defaultButton)
    : QMessageBox(iconOf(dlgType), titleOf(dlgType), msg, QMessageBox::NoButton, QApplication::activeWindow())
{
    setTextFormat(Qt::PlainText);
    // The buttons in the order of their values, left to right.
    for (int b = mbYes; b <= mbClose; ++b) {
        if (!buttons.contains(b))
            continue;
        QPushButton* button = addButton(ButtonCaption(TMsgDlgBtn(b)), QMessageBox::ActionRole);
        m_buttons.emplace_back(button, TMsgDlgBtn(b));
    }
    if (QAbstractButton* cancel = ButtonOf(mbCancel) ? ButtonOf(mbCancel) : ButtonOf(mbNo))
        setEscapeButton(cancel);
    else if (m_buttons.size() == 1)
        setEscapeButton(m_buttons.front().first);
    if (auto* def = qobject_cast<QPushButton*>(ButtonOf(TMsgDlgBtn(defaultButton))))
        setDefaultButton(def);
}

QAbstractButton* TMessageForm::ButtonOf(TMsgDlgBtn b) const
{
    for (const auto& [button, kind] : m_buttons)
        if (kind == b)
            return button;
    return nullptr;
}

TModalResult TMessageForm::Result() const
{
    for (const auto& [button, kind] : m_buttons)
        if (button == clickedButton())
            return DefaultReply(kind);
    return mrCancel;
}

void TMessageForm::closeEvent(QCloseEvent* e)
{
    // A box without an escape button still closes through its close box, with mrCancel.
    if (!escapeButton()) {
        e->accept();
        QDialog::done(mrCancel);
        return;
    }
    QMessageBox::closeEvent(e);
}

TModalResult DefaultReply(int defaultButton)
{
    switch (defaultButton) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbHelp:
        return mrHelp;
    case mbClose:
        return mrClose;
    default:
        return mrNone;
    }
}

TModalResult MsgDlg(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, qint32 helpCtx)
{
    (void)helpCtx; // there is no help file to show
    // The platform's own choice of default button: OK, else Yes, else Retry.
    const int defaultButton = buttons.contains(mbOK) ? mbOK : buttons.contains(mbYes) ? mbYes : mbRetry;
    // The arrow pointer while a box shows, never an hourglass.
    const TPointerGuard arrow(crArrow);
    return showBox(msg, dlgType, buttons, defaultButton);
}

TModalResult MsgDlg(
    const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, qint32 helpCtx, TMsgDlgBtn defaultButton)
{
    (void)helpCtx;
    if (AutoReply)
        return DefaultReply(defaultButton);
    bool hasAbort = false;
    bool hasAll = false;
    for (int b = 0; b < 16; ++b) {
        if (!buttons.contains(b))
            continue;
        hasAbort = hasAbort || DefaultReply(b) == mrAbort;
        hasAll = hasAll || DefaultReply(b) == mrYesToAll;
    }
    // "Yes to &All" would clash with "&Abort".
    AbortCaption = hasAbort && hasAll ? QStringLiteral("A&bort") : QStringLiteral("&Abort");
    const TEnterKeyInPrompt counting;
    // The box shows its text as it is, so the "&" of the question needs no doubling here.
    return showBox(msg, dlgType, buttons, defaultButton);
}

void ErrorMsg(const QString& msg, TMsgDlgBtn btn)
{
    MsgDlg(msg, mtError, TMsgDlgButtons { btn }, 0);
}

void Abort(const QString& errMsg)
{
    ErrorMsg(errMsg, mbAbort);
    throw Platform::EAbort(QStringLiteral("Operation aborted"));
}

bool Confirm(const QString& q, TMsgDlgBtn defReply, bool allowAbort, TMsgDlgBtn abortBtn)
{
    const TCursor oldCursor = ScreenCursor();
    SetScreenCursor(crDefault);
    // Once the question box shows, the pointer moves onto its default button, once. A timer
    // of the UI thread watches for it, so no window is touched from another thread.
    std::unique_ptr<QTimer> watcher;
    if (MouseSnap && !AutoReply) {
        watcher = std::make_unique<QTimer>();
        watcher->setInterval(10);
        QTimer* timer = watcher.get();
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            auto* box = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            if (QPushButton* def = box->defaultButton()) {
                Snap(def);
                timer->stop();
            }
        });
        watcher->start();
    }
    TMsgDlgButtons buttons { mbYes, mbNo };
    if (allowAbort)
        buttons.insert(abortBtn);
    TModalResult r = mrNone;
    try {
        r = MsgDlg(q, mtConfirmation, buttons, 0, defReply);
    } catch (...) {
        SetScreenCursor(oldCursor);
        throw;
    }
    watcher.reset();
    SetScreenCursor(oldCursor);
    if (r == DefaultReply(abortBtn))
        throw Platform::EAbort(QStringLiteral("Operation aborted"));
    return r == mrYes;
}

bool ConfirmDefYes(const QString& q, bool allowAbort, TMsgDlgBtn abortBtn)
{
    return Confirm(q, mbYes, allowAbort, abortBtn);
}

bool ConfirmDefNo(const QString& q, bool allowAbort, TMsgDlgBtn abortBtn)
{
    return Confirm(q, mbNo, allowAbort, abortBtn);
}

} // namespace Korvex
