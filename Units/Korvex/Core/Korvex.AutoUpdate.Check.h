// SPDX-License-Identifier: MIT
// The update check and the hand-over to the installer: asks the download server for the
// newest version, checks the publisher's signature, offers it, downloads it (capped, hashed),
// unpacks it, and starts it as the installer once the window has agreed to close.
#pragma once

#include "Korvex.AutoUpdate.Signature.h"

#include <QString>
#include <QUuid>

class QNetworkAccessManager;

namespace Korvex {

// What the update needs from the user and the window; the prompt functions and the main
// window stand behind it in the program, a script in the tests.
class TUpdateHost
{
public:
    virtual ~TUpdateHost() = default;
    virtual bool ConfirmDefYes(const QString& question) = 0;
    virtual bool ConfirmDefNo(const QString& question) = 0;
    virtual void ErrorMsg(const QString& message) = 0;
    virtual void Warn(const QString& message) = 0;
    virtual void Inform(const QString& message) = 0;
    // Before the installer starts: asks about unsaved work; false cancels the update.
    virtual bool PrepareHandOver() = 0;
    // After the installer started: closes the window the normal way, so settings are kept.
    virtual void HandOver() = 0;
    // Download progress; false cancels.
    virtual bool Progress(qint64 received, qint64 total) = 0;
    virtual bool DebuggerAttached();
};

// The download server's base address: the setting "BaseURL" of the section "AutoUpdate", else
// the build's default; with a "/" appended when it has none. Empty when neither names one.
QString BaseURL();

// True when an update was found and offered, whatever followed. Force: the user asked (the
// menu command), so the ignored version is offered too, and a check that offers nothing says
// why; the automatic check stays silent then.
bool CheckUpdate(const QUuid& ID, bool Force, bool RunUpdate, TUpdateHost& host);

enum class TUpdateOutcome { Failed, Reported, Cancelled, Started };

// Downloads the signed update, checks it, unpacks it and starts it as the installer.
// Failed: the caller shows "Unable to update!"; Reported: the user was already told why.
TUpdateOutcome Update(const QUuid& ID, const QString& ExeFile, QNetworkAccessManager& HTTP,
    const TSignedUpdate& signedUpdate, TUpdateHost& host);

// The identifier's text form: upper-case hexadecimal in braces.
QString GUIDText(const QUuid& id);

} // namespace Korvex
