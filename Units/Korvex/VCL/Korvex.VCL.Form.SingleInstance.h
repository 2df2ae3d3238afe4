// SPDX-License-Identifier: MIT
// The main-form base that keeps one instance per executable name running: the first instance
// registers its window in the global atom table; a later one finds it, checks by a handshake
// that it answers, forwards its own command line to it and ends.
#pragma once

#include "Encodings.h"
#include "Forms.h"
#include "Atoms.h"
#include "WindowMessages.h"

#include <QString>

#include <memory>

namespace Korvex {

class TCommandLineParser;

// True when Bytes bytes at P can be read. Records and data handed to a window always lie in
// its own buffers, built from frames whose lengths were checked: the one address that cannot
// be read is the null address a message carries when its record is missing.
bool ValidPointer(const void* P, quint32 Bytes);

class TForm : public Platform::TForm
{
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    QString ClassName() const override { return QStringLiteral("TForm"); }

    // This window's handle, made on first use; it changes when the native window is made again.
    Platform::HWND Handle();

    // In a second instance: the window of the instance already running.
    Platform::HWND Running = 0;
    // This window's atom is registered in the global atom table.
    bool Created = false;
    // The first activation of a form of this class has processed the process's own command line.
    static inline bool Done = false;

    // Strips the program path from S, parses the rest and hands it to ProcessCommandLine.
    virtual void SendCommandLine(const QString& S, bool PrimaryInstance);
    // The running executable's file name without folder and extension.
    virtual QString SecretName();
    // The handshake reply for an atom and a window handle; the same in every instance.
    virtual quint32 SecretAlgorithm(quint32 Atom, quint32 Handle);
    // Marks a forwarded command line as this system's own.
    virtual quint32 SecretKey();
    // Whether a character of SecretName may take part in the atom name.
    virtual bool IncludeChar(QChar C);
    // The handshake message (the application-private base plus 7).
    virtual Platform::UINT PeekMsg();
    // The process's complete command line, program path included.
    virtual QString CommandLine();
    virtual const Platform::TEncoding* StringEncoding();
    // Called with the process's own command line at the first activation (PrimaryInstance
    // true) and with each forwarded one (false); CMD lives only during the call.
    virtual void ProcessCommandLine(TCommandLineParser& CMD, bool PrimaryInstance);
    virtual void OutputDebugString(const QString& S);

    // The letters of SecretName that have two cases, repeated to 32, each upper case where
    // its bit of H (most significant first) is 1. Raises EAssertionFailed "Assertion failure
    // (...)" when SecretName has no such letter.
    QString MakeAtomName(Platform::HWND H);
    // One bit per character, the first the most significant: 1 for an upper-case character.
    static Platform::HWND AtomNameToHandle(const QString& S);
    static bool IsMultiCaseLetter(QChar C);

protected:
    void Activate() override;
    // Makes the window's handle again after the native window was made again, and moves the
    // atom to the new handle.
    virtual void CreateWnd();
    void DoCreate() override;
    void DoDestroy() override;
    virtual void WndProc(Platform::TMessage& Message);
    // WM_COPYDATA: a forwarded command line.
    void CopyData(Platform::TMessage& Message);

    bool event(QEvent* event) override;

private:
    Platform::ATOM AddGlobalAtom(const QString& N);
    Platform::ATOM FindGlobalAtom(const QString& N);
    bool DeleteGlobalAtom(Platform::ATOM A);
    QString GetGlobalAtomName(Platform::ATOM A);
    void FreeAtom();
    void SendString(Platform::HWND H, const QString& S, const Platform::TEncoding* E);
    void BringForward();
    void LOG(const QString& S) { OutputDebugString(S); }
    // The receiving side of BringForward: the window of the running instance comes forward.
    void bringToFront();

    std::unique_ptr<Platform::TWindowEndpoint> m_window;
    // The handle the atom was registered with: FreeAtom deletes only that registration.
    Platform::HWND m_registeredHandle = 0;
    WId m_nativeWindow = 0;
};

} // namespace Korvex
