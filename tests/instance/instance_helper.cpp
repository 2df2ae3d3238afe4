// SPDX-License-Identifier: MIT
// The other process of the instance tests. Modes:
//   form [args...]       a single-instance form; prints "created H", "primary N P1" for its own
//                        command line and "forwarded N P1" for each forwarded one
//   atoms-add NAME K     adds the atom NAME K times
//   echo                 a window that prints "handle H", answers msg ^ wParam ^ lParam and
//                        prints "copydata KEY HEX" (or "copydata none") for WM_COPYDATA
#include "Korvex.CommandLine.h"
#include "Korvex.VCL.Form.SingleInstance.h"
#include "System.h"
#include "Application.h"
#include "Atoms.h"
#include "WindowMessages.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

class THelperForm : public Korvex::TForm
{
public:
    THelperForm()
    {
        OnCreate = [this] { say(QStringLiteral("created %1").arg(Handle(), 8, 16, QLatin1Char('0'))); };
    }
    void ProcessCommandLine(Korvex::TCommandLineParser& CMD, bool PrimaryInstance) override
    {
        say(QStringLiteral("%1 %2 %3")
                .arg(PrimaryInstance ? QStringLiteral("primary") : QStringLiteral("forwarded"))
                .arg(CMD.ParamCount())
                .arg(CMD.ParamStr(1)));
    }
};

THelperForm* g_form = nullptr;

int runForm(int argc, char** argv)
{
    // The form sees the arguments after the mode, as if it had been started with them.
    std::vector<char*> args { argv[0] };
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    Platform::SetProcessArguments(int(args.size()), args.data());
    Korvex::InitCommandLine();
    Platform::TApplication application(argc, argv);
    application.CreateForm(g_form);
    return application.Run();
}

int runAtomsAdd(const QString& name, int times)
{
    for (int i = 0; i < times; ++i)
        if (Platform::GlobalAddAtom(name) == 0)
            return 1;
    return 0;
}

int runEcho(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Platform::TWindowEndpoint window([](Platform::TMessage& m) {
        if (m.Msg == Platform::WM_COPYDATA) {
            const auto* record = reinterpret_cast<const Platform::COPYDATASTRUCT*>(m.LParam);
            if (!record)
                say(QStringLiteral("copydata none"));
            else
                say(QStringLiteral("copydata %1 %2")
                        .arg(record->dwData, 8, 16, QLatin1Char('0'))
                        .arg(QString::fromLatin1(
                            QByteArray(static_cast<const char*>(record->lpData), record->cbData).toHex())));
        }
        m.Result = Platform::LRESULT(quint32(m.Msg ^ m.WParam ^ quint32(m.LParam)));
    });
    say(QStringLiteral("handle %1").arg(window.Handle(), 8, 16, QLatin1Char('0')));
    return application.exec();
}

} // namespace

int main(int argc, char** argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("form"))
        return runForm(argc, argv);
    if (mode == QLatin1String("atoms-add") && argc == 4)
        return runAtomsAdd(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    if (mode == QLatin1String("echo"))
        return runEcho(argc, argv);
    return 2;
}
