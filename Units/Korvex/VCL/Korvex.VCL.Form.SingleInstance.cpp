// SPDX-License-Identifier: MIT
#include "Korvex.VCL.Form.SingleInstance.h"

#include "Korvex.CommandLine.h"
#include "Korvex.Types.h"
#include "Exceptions.h"
#include "System.h"
#include "LastError.h"

#include <QEvent>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace Korvex {

namespace {

// A second instance whose window the desktop never activates forwards its command line anyway
// after this long, instead of waiting unseen for ever.
constexpr int kUnactivatedForwardMs = 3000;
constexpr int kAtomNameLetters = 32;
constexpr int kAtomNameBuffer = 256;

QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

[[noreturn]] void assertionFailure(int line)
{
    throw Platform::EAssertionFailed(
        QStringLiteral("Assertion failure (Korvex.VCL.Form.SingleInstance.cpp, line %1)").arg(line));
}

} // namespace

bool ValidPointer(const void* P, quint32 Bytes)
{
    return Bytes == 0 || P != nullptr;
}

TForm::TForm(QWidget* parent)
    : Platform::TForm(parent)
{
}

TForm::~TForm() = default;

Platform::HWND TForm::Handle()
{
    if (!m_window)
        m_window = std::make_unique<Platform::TWindowEndpoint>([this](Platform::TMessage& m) { WndProc(m); });
    return m_window->Handle();
}

QString TForm::SecretName()
{
    const TCommandLineParser* parser = Korvex::CommandLine();
    const QString path = parser ? parser->ParamStr(0) : Platform::ParamStr(0);
    return QFileInfo(path).completeBaseName();
}

quint32 TForm::SecretAlgorithm(quint32 Atom, quint32 Handle)
{
    quint32 x = Handle ^ (Atom * 0x9E3779B1U);
    x ^= x >> 16;
    x *= 0x85EBCA6BU;
    x ^= x >> 13;
    x *= 0xC2B2AE35U;
    x ^= x >> 16;
    // Never 0: 0 is what a window that does not answer gives.
    return x | 1U;
}

quint32 TForm::SecretKey()
{
    return 0x4B51524CU;
}

bool TForm::IncludeChar(QChar)
{
    return true;
}

Platform::UINT TForm::PeekMsg()
{
    return Platform::WM_APP + 7;
}

QString TForm::CommandLine()
{
    // The receiving side cuts the program's name off at its closing quote and puts its own in
    // its place: a double quote in the name (/opt/Bob's "Apps"/quorrel) would cut it short.
    QStringList arguments = Platform::ProcessArguments();
    if (!arguments.isEmpty())
        arguments.first().remove(QLatin1Char('"'));
    return Platform::CommandLineText(arguments);
}

const Platform::TEncoding* TForm::StringEncoding()
{
    return Platform::TEncoding::UTF8();
}

void TForm::ProcessCommandLine(TCommandLineParser&, bool) { }

void TForm::OutputDebugString(const QString& S)
{
    Types::OutputDebugString(S);
}

bool TForm::IsMultiCaseLetter(QChar C)
{
    if (!C.isLetter())
        return false;
    if (C.isLower())
        return C.toUpper() != C;
    if (C.isUpper())
        return C.toLower() != C;
    return false;
}

QString TForm::MakeAtomName(Platform::HWND H)
{
    QString letters;
    for (const QChar c : SecretName())
        if (IsMultiCaseLetter(c) && IncludeChar(c))
            letters.append(c);
    if (letters.isEmpty())
        assertionFailure(__LINE__);
    while (letters.size() < kAtomNameLetters)
        letters += letters;
    letters.truncate(kAtomNameLetters);
    for (int i = 0; i < kAtomNameLetters; ++i) {
        const bool bit = (H >> (kAtomNameLetters - 1 - i)) & 1U;
        letters[i] = bit ? letters[i].toUpper() : letters[i].toLower();
    }
    return letters;
}

Platform::HWND TForm::AtomNameToHandle(const QString& S)
{
    Platform::HWND handle = 0;
    for (const QChar c : S) {
        handle <<= 1;
        if (c.isUpper())
            handle |= 1U;
    }
    return handle;
}

Platform::ATOM TForm::AddGlobalAtom(const QString& N)
{
    LOG(QStringLiteral("Adding Atom \"%1\"").arg(N));
    const Platform::ATOM atom = Platform::GlobalAddAtom(N);
    Created = true;
    m_registeredHandle = AtomNameToHandle(N);
    return atom;
}

Platform::ATOM TForm::FindGlobalAtom(const QString& N)
{
    return Platform::GlobalFindAtom(N);
}

bool TForm::DeleteGlobalAtom(Platform::ATOM A)
{
    Platform::SetLastError(0);
    Platform::GlobalDeleteAtom(A);
    return Platform::GetLastError() == 0;
}

QString TForm::GetGlobalAtomName(Platform::ATOM A)
{
    QString name;
    Platform::GlobalGetAtomName(A, name, kAtomNameBuffer);
    return name;
}

void TForm::DoCreate()
{
    // 1. Nothing filters messages between programs here; the call stays for other platforms.
    if (!Platform::ChangeWindowMessageFilterEx(Handle(), PeekMsg(), Platform::MSGFLT_ALLOW, nullptr))
        assertionFailure(__LINE__);

    // 2. The name every instance of this executable name looks for.
    const QString N = MakeAtomName(Handle());
    LOG(QStringLiteral("DoCreate: AtomName=") + N);

    // 3, 4. An atom whose window does not answer the handshake is stale and goes.
    Platform::ATOM A = 0;
    Platform::HWND H = 0;
    bool anotherInstance = false;
    while ((A = FindGlobalAtom(N)) != 0) {
        const QString T = GetGlobalAtomName(A);
        H = AtomNameToHandle(T);
        LOG(QStringLiteral("Found Atom: %1 (%2)").arg(T, hex8(H)));
        if (H != Handle()) {
            LOG(QStringLiteral("Sending Message to ") + hex8(H));
            const quint32 V = SecretAlgorithm(A, H);
            const auto R = quint32(Platform::SendMessage(H, PeekMsg(), A, Platform::LPARAM(H)));
            LOG(QStringLiteral("Received %1, Expected %2").arg(hex8(R), hex8(V)));
            if (R == V) {
                LOG(QStringLiteral("Received correct response. Breaking Out"));
                anotherInstance = true;
                break;
            }
        }
        if (!DeleteGlobalAtom(A)) {
            anotherInstance = true;
            break;
        }
    }

    if (!anotherInstance) {
        // 5. The first instance: registered, and the form's own creation handler runs.
        AddGlobalAtom(N);
        Platform::TForm::DoCreate();
        return;
    }

    // 6. A second instance: off screen, and its first activation forwards the command line.
    LOG(QStringLiteral("Found another instance"));
    Running = H;
    OnDestroy = nullptr;
    OnActivate = [this] { BringForward(); };
    setWindowFlag(Qt::FramelessWindowHint, true);
    setGeometry(-32000, -32000, 10, 10);
    QTimer::singleShot(kUnactivatedForwardMs, this, [this] { BringForward(); });
}

void TForm::BringForward()
{
    Platform::SetForegroundWindow(Running);
    SendString(Running, CommandLine(), StringEncoding());
    // Ends at once; the window's socket is the one thing of this process left to remove.
    std::fflush(nullptr);
    m_window.reset();
    std::_Exit(0);
}

void TForm::SendString(Platform::HWND H, const QString& S, const Platform::TEncoding* E)
{
    const QByteArray bytes = E->GetBytes(S);
    Platform::COPYDATASTRUCT record;
    record.dwData = SecretKey();
    record.cbData = quint32(bytes.size());
    record.lpData = bytes.constData();
    Platform::SendMessage(H, Platform::WM_COPYDATA, Handle(), reinterpret_cast<Platform::LPARAM>(&record));
}

void TForm::CopyData(Platform::TMessage& Message)
{
    try {
        const auto* D = reinterpret_cast<const Platform::COPYDATASTRUCT*>(Message.LParam);
        if (!ValidPointer(D, sizeof(Platform::COPYDATASTRUCT)))
            return;
        QString S;
        if (D->dwData == SecretKey() && ValidPointer(D->lpData, D->cbData)) {
            S = StringEncoding()->GetString(
                QByteArray(static_cast<const char*>(D->lpData), qsizetype(D->cbData)));
            // The sender cannot raise another program's window: this window comes forward.
            bringToFront();
        }
        SendCommandLine(S, false);
    } catch (...) {
        // A forwarded command line never takes the running instance down.
    }
}

void TForm::bringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TForm::WndProc(Platform::TMessage& Message)
{
    if (Message.Msg == PeekMsg()) {
        if (Message.WParam != 0 || Message.LParam != 0) {
            LOG(QStringLiteral("Received PeekMsg"));
            Message.Result = SecretAlgorithm(quint32(Message.WParam), quint32(Message.LParam));
            LOG(QStringLiteral("PeekMsg: wParam=%1, lParam=%2, Result=%3")
                    .arg(hex8(quint32(Message.WParam)), hex8(quint32(Message.LParam)),
                        hex8(quint32(Message.Result))));
        } else {
            FreeAtom();
            AddGlobalAtom(MakeAtomName(Handle()));
        }
        return;
    }
    if (Message.Msg == Platform::WM_COPYDATA) {
        CopyData(Message);
        return;
    }
    Message.Result = 0;
}

void TForm::CreateWnd()
{
    if (m_window)
        m_window->Recreate();
    if (Created)
        Platform::PostMessage(Handle(), PeekMsg(), 0, 0);
}

void TForm::FreeAtom()
{
    if (!Created)
        return;
    LOG(QStringLiteral("Deleting Atom"));
    const QString N = MakeAtomName(0);
    // Only this window's own registration: an atom that another instance registered under
    // the same name (after this one stopped answering) stays.
    Platform::ATOM A = 0;
    while ((A = FindGlobalAtom(N)) != 0 && AtomNameToHandle(GetGlobalAtomName(A)) == m_registeredHandle
        && DeleteGlobalAtom(A)) { }
    Created = false;
}

void TForm::DoDestroy()
{
    FreeAtom();
    Platform::TForm::DoDestroy();
}

void TForm::Activate()
{
    Platform::TForm::Activate();
    if (!Done) {
        Done = true;
        SendCommandLine(CommandLine(), true);
    }
}

void TForm::SendCommandLine(const QString& S, bool PrimaryInstance)
{
    QString rest = S;
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype quote = rest.indexOf(QLatin1Char('"'), 1);
        if (quote >= 0)
            rest.remove(0, quote + 1);
    } else {
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        rest = blank >= 0 ? rest.mid(blank + 1) : QString();
    }
    TCommandLineParser CMD(rest);
    ProcessCommandLine(CMD, PrimaryInstance);
}

bool TForm::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange) {
        const WId now = internalWinId();
        if (now != 0) {
            const bool madeAgain = m_nativeWindow != 0 && now != m_nativeWindow;
            m_nativeWindow = now;
            if (madeAgain)
                CreateWnd();
        }
    }
    return Platform::TForm::event(event);
}

} // namespace Korvex
