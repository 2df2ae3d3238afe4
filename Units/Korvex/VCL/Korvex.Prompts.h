// SPDX-License-Identifier: MIT
// Questions and messages to the user: the button dialog Prompt, and the message boxes of
// MsgDlg, ErrorMsg, Abort and Confirm with an automatic reply for unattended runs.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

class QLabel;
class QPushButton;

namespace Korvex {

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };

enum TMsgDlgBtn {
    mbYes = 0,
    mbNo = 1,
    mbOK = 2,
    mbCancel = 3,
    mbAbort = 4,
    mbRetry = 5,
    mbIgnore = 6,
    mbAll = 7,
    mbNoToAll = 8,
    mbYesToAll = 9,
    mbHelp = 10,
    mbClose = 11
};

// A set of buttons, bit n for the button of value n.
class TMsgDlgButtons
{
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (const TMsgDlgBtn b : buttons)
            m_bits = quint16(m_bits | (1u << b));
    }
    constexpr bool contains(int b) const { return b >= 0 && b < 16 && (m_bits & (1u << b)); }
    constexpr quint16 bits() const { return m_bits; }
    constexpr void insert(TMsgDlgBtn b) { m_bits = quint16(m_bits | (1u << b)); }

private:
    quint16 m_bits = 0;
};

using TModalResult = qint32;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrHelp = 9;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

// Set by a caller for unattended runs: the five-parameter MsgDlg and Confirm then answer at
// once with their default reply.
extern bool AutoReply;
inline const QString S_OK = QStringLiteral("&OK");
inline const QString S_CANCEL = QStringLiteral("&Cancel");
// The caption of the Abort button in every message box; the five-parameter MsgDlg sets it.
extern QString AbortCaption;

// The button dialog of Prompt: a caption, a word-wrapped message, a row of buttons.
class TPromptForm : public QDialog
{
    Q_OBJECT

public:
    TPromptForm();

    // The default button (Enter), or null; the form owns all its buttons.
    QPushButton* DefBtn = nullptr;
    std::vector<QPushButton*> BTNs;
    // The number of the button that closed the dialog.
    quint32 Response = 0;
    QLabel* Label = nullptr;

    // The close box and the system menu close with mrCancel.
    void reject() override;
    // Any button: its number becomes the response, and the dialog closes with mrOk.
    void ButtonClick();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool m_activated = false;
};

// The layout of a prompt in device pixels at ppi, from the sizes at 96 DPI.
struct TPromptLayout
{
    QSize Client;
    QRect Label;
    std::vector<QRect> Buttons;
};
// The width the message may take: 40 % of the work area (device pixels) at 96 DPI, or more
// when the buttons need it.
int PromptMaxWidth(int workAreaWidth, int ppi, const std::vector<int>& buttonWidths);
TPromptLayout PromptLayout(const std::vector<int>& buttonWidths, int buttonHeight, QSize text, int ppi);

// 1..n for the button pressed, 0 when the dialog was closed otherwise. defBtn counts from 1;
// any other number leaves the dialog without a default button. No buttons: ERangeError.
quint32 Prompt(const QString& caption, const QString& prompt, const QStringList& buttons, qint32 defBtn);

// The platform-style message box, the pointer an arrow while it shows.
TModalResult MsgDlg(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, qint32 helpCtx);
// With a default button, AutoReply, the Abort caption rule and "&" shown as it is.
TModalResult MsgDlg(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, qint32 helpCtx,
    TMsgDlgBtn defaultButton);
TModalResult DefaultReply(int defaultButton);
void ErrorMsg(const QString& msg, TMsgDlgBtn btn = mbAbort);
// ErrorMsg with an Abort button, then the silent abort.
[[noreturn]] void Abort(const QString& errMsg);
bool Confirm(const QString& q, TMsgDlgBtn defReply, bool allowAbort = false, TMsgDlgBtn abortBtn = mbAbort);
bool ConfirmDefYes(const QString& q, bool allowAbort = false, TMsgDlgBtn abortBtn = mbAbort);
bool ConfirmDefNo(const QString& q, bool allowAbort = false, TMsgDlgBtn abortBtn = mbAbort);

// The message box itself, found by the pointer snapping of Confirm.
class TMessageForm : public QMessageBox
{
    Q_OBJECT

public:
    TMessageForm(const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int defaultButton);
    static QString ClassName() { return QStringLiteral("TMessageForm"); }
    TModalResult Result() const;
    QAbstractButton* ButtonOf(TMsgDlgBtn b) const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> m_buttons;
};

// The caption of a message-box button.
QString ButtonCaption(TMsgDlgBtn b);

} // namespace Korvex
