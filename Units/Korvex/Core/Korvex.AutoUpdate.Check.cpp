// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Check.h"

#include "Debugger.h"
#include "Exceptions.h"
#include "Korvex.AutoUpdate.Build.h"
#include "Korvex.AutoUpdate.Fetch.h"
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.Texts.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.DateUtils.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.Funcs.h"
#include "Korvex.IniFiles.h"
#include "Korvex.SysFuncs.h"
#include "Norvale.JSON.h"
#include "System.h"

#include <QNetworkAccessManager>

namespace Korvex {

namespace {

const QString kSection = QStringLiteral("AutoUpdate");
const QString kUnreadable = QStringLiteral("The update server's answer could not be read.");
const QString kUnverified = QStringLiteral("The update server's answer could not be verified.");

QString dateTimeText(Platform::TDateTime t)
{
    return DateTimeStr(t, true, true, false);
}

// Clears a flag however the scope is left.
struct TBusy
{
    bool& flag;
    explicit TBusy(bool& f)
        : flag(f)
    {
        flag = true;
    }
    ~TBusy() { flag = false; }
};

} // namespace

bool TUpdateHost::DebuggerAttached()
{
    return Platform::IsDebuggerAttached();
}

QString GUIDText(const QUuid& id)
{
    return id.toString(QUuid::WithBraces).toUpper();
}

QString BaseURL()
{
    QString url
        = TRegistryIniFile(ProgName()).ReadString(kSection, QStringLiteral("BaseURL"), QString()).trimmed();
    if (url.isEmpty())
        url = UpdateDefaultBaseURL().trimmed();
    if (!url.isEmpty() && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

bool CheckUpdate(const QUuid& ID, bool Force, bool RunUpdate, TUpdateHost& host)
{
    // A second check while one waits for the server (the menu command during the automatic
    // check) adds nothing.
    static bool busy = false;
    if (busy)
        return false;
    const TBusy guard(busy);

    const QString id = GUIDText(ID);
    // The log's folder: see UpdateStartup.
    Updater::UpdateDir();
    LOG(QStringLiteral("CheckUpdate(") + Updater::Quoted(id) + QStringLiteral(")"));
    const QString base = BaseURL();
    if (base.isEmpty()) {
        LOG(QStringLiteral(
            "No update address: the setting \"BaseURL\" of the section \"AutoUpdate\" is empty"));
        if (Force)
            host.Inform(QStringLiteral("No update address is set."));
        return false;
    }
    const QString address = base + QStringLiteral("Query.asp?ID=") + id;
    QNetworkAccessManager http;
    TFetchLimits limits;
    limits.TotalMs = 10000;
    const TFetchResult answer = Fetch(http, QUrl(address, QUrl::TolerantMode), limits);
    // What a check the user asked for says when it offers nothing.
    const auto warn = [&](const QString& message) {
        if (Force)
            host.Warn(message);
        return false;
    };
    if (!answer.OK) {
        LOG(QStringLiteral("Exception ") + answer.ErrorClass + QStringLiteral(": ") + answer.ErrorMessage
            + QStringLiteral(" when downloading ") + Updater::Quoted(address));
        const QString why = answer.ErrorMessage.endsWith(QLatin1Char('.'))
            ? answer.ErrorMessage
            : answer.ErrorMessage + QLatin1Char('.');
        return warn(QStringLiteral("The update server could not be reached: ") + why);
    }
    if (answer.Body.isEmpty())
        return warn(kUnreadable);
    Norvale::TJSON json;
    try {
        json.LoadFromBytes(answer.Body);
    } catch (const Platform::Exception&) {
        return warn(kUnreadable);
    }
    if (!json.IsValid())
        return warn(kUnreadable);

    const QString ExeFile = Platform::ParamStr(0);
    Platform::TDateTime lastUpdate = 0;
    if (!json.TryGetDateTime(QStringLiteral("LastUpdate"), lastUpdate)) {
        LOG(QStringLiteral("Unable to read LastUpdate field"));
        return warn(kUnreadable);
    }
    if (lastUpdate < 1.0) {
        LOG(QStringLiteral("Invalid LastUpdate field: ") + dateTimeText(lastUpdate));
        return warn(kUnreadable);
    }
    LOG(QStringLiteral("LastUpdate = ") + dateTimeText(lastUpdate));

    TRegistryIniFile state(ProgName());
    bool offer = false;
    QString LatestVersion;
    QString CurrentVersion;
    Norvale::TJSONElement* fileInfo = nullptr;
    const Platform::TDateTime exeTime = TPathStrHelper::GetTimeStamp(ExeFile);
    if (!json.TryGetElement(QStringLiteral("FileInfo"), fileInfo)) {
        LOG(QStringLiteral("Unable to read FileInfo Element"));
        LOG(QStringLiteral("EXE TimeStamp: ") + dateTimeText(exeTime));
        offer = lastUpdate > exeTime;
    } else if (!fileInfo->TryGetString(QStringLiteral("ProductVersion"), LatestVersion)) {
        LOG(QStringLiteral("Unable to read ProductVersion field from FileInfo Element"));
        LOG(QStringLiteral("Not updating"));
        return warn(kUnreadable);
    } else {
        CurrentVersion = GetFileInfo(ExeFile).ProductVersion;
        LOG(QStringLiteral("LatestVersion = ") + Updater::Quoted(LatestVersion)
            + QStringLiteral(", CurrentCersion=") + Updater::Quoted(CurrentVersion));
        const long double V1 = VersionValue(LatestVersion);
        const long double V2 = VersionValue(CurrentVersion);
        CurrentVersion = VersionText(CurrentVersion);
        if (V1 > V2)
            offer = true;
        else if (V1 == V2)
            offer = host.DebuggerAttached()
                && host.ConfirmDefYes(QStringLiteral("Update Current v") + CurrentVersion
                    + QStringLiteral(" despite the same version online?"));
        const QString ignored
            = Force ? QString() : state.ReadString(kSection, QStringLiteral("IgnoreVersion"), QString());
        if (!ignored.isEmpty())
            LOG(QStringLiteral("IgnoredVersion=") + Updater::Quoted(ignored));
        offer = offer && ignored != LatestVersion;
    }

    // Nothing is offered that the publisher did not sign: the version, the size and the hash
    // of the download. An answer without a version cannot name what it signed. A check the
    // user asked for tells "latest version" only from a signed answer.
    TSignedUpdate signedUpdate;
    signedUpdate.ProductVersion = LatestVersion;
    Norvale::Cardinal size = 0;
    if (!json.TryGetWord(QStringLiteral("DownloadSize"), size))
        size = 0;
    signedUpdate.DownloadSize = size;
    QString sha;
    QString signature;
    json.TryGetString(QStringLiteral("SHA256"), sha);
    json.TryGetString(QStringLiteral("Signature"), signature);
    signedUpdate.SHA256 = sha.toLatin1();
    const bool verified
        = (offer || Force) && VerifyUpdateSignature(ID, signedUpdate, signature, UpdatePublicKey());
    if ((offer || Force) && !verified) {
        LOG(QStringLiteral("Signature check failed"));
        offer = false;
    }
    if (!offer) {
        LOG(QStringLiteral("Not updating"));
        if (!verified)
            return warn(kUnverified);
        if (Force)
            host.Inform(ProgramTitle(ExeFile) + QStringLiteral(" is the latest version."));
        return false;
    }

    QString Msg = QStringLiteral("New version ") + LatestVersion + QStringLiteral(" was released on ")
        + DateStr(TDateTimeHelper::Date(lastUpdate)) + QStringLiteral(".\r\n\r\n(You're currently running v")
        + CurrentVersion + QStringLiteral(" from ") + DateStr(TDateTimeHelper::Date(exeTime))
        + QStringLiteral(")\r\n\r\nDownload & Install");
    if (size > 0)
        Msg += QStringLiteral(" (") + SizeStr(size, 2, 1024) + QStringLiteral(")");
    LOG(QString(Msg).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    const bool yes = RunUpdate || host.ConfirmDefYes(Msg + QLatin1Char('?'));
    if (yes) {
        if (Update(ID, ExeFile, http, signedUpdate, host) == TUpdateOutcome::Failed)
            host.ErrorMsg(QStringLiteral("Unable to update!"));
    } else if (host.ConfirmDefNo(QStringLiteral("Ignore this version?"))) {
        state.WriteString(kSection, QStringLiteral("IgnoreVersion"), LatestVersion);
    }
    return true;
}

} // namespace Korvex
