// SPDX-License-Identifier: MIT
// Releases made up by the tests: a copy of a program whose version section announces another
// version (the tests' stand-in for a newer build), and signed answers for it.
#pragma once

#include "Korvex.AutoUpdate.Signature.h"
#include "TestSigning.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// Copies program to dest with every "from" in its version section (after "KVERINFO") replaced
// by "to", which must be as long.
inline bool copyWithVersion(
    const QString& program, const QString& dest, const QByteArray& from, const QByteArray& to)
{
    QFile in(program);
    if (from.size() != to.size() || !in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = in.readAll();
    // The marker also stands in the reader's code: the section is where the strings follow it.
    bool patched = false;
    for (qsizetype section = data.indexOf("KVERINFOKorvex"); section >= 0;
         section = data.indexOf("KVERINFOKorvex", section + 1)) {
        for (qsizetype at = data.indexOf(from + '\0', section); at >= 0 && at < section + 400;
             at = data.indexOf(from + '\0', at + 1)) {
            data.replace(at, from.size(), to);
            patched = true;
        }
    }
    if (!patched)
        return false;
    QFile out(dest);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
        return false;
    out.close();
    return out.setPermissions(in.permissions());
}

struct TestAnswer
{
    QString version = QStringLiteral("1.1.0.0");
    QByteArray download;
    // Tampering: what the answer says, against what was signed.
    QString signedVersion;
    QUuid signedId;
    const char* key = "test-signing-key.pem";
    bool withSignature = true;
};

inline QByteArray answerJson(
    const QUuid& id, const TestAnswer& a, const QString& lastUpdate = QStringLiteral("2026-12-20T10:00:00"))
{
    Korvex::TSignedUpdate u;
    u.ProductVersion = a.signedVersion.isEmpty() ? a.version : a.signedVersion;
    u.DownloadSize = quint32(a.download.size());
    u.SHA256 = QCryptographicHash::hash(a.download, QCryptographicHash::Sha256).toHex();
    QJsonObject o;
    o.insert(QStringLiteral("LastUpdate"), lastUpdate);
    o.insert(QStringLiteral("FileInfo"), QJsonObject { { QStringLiteral("ProductVersion"), a.version } });
    o.insert(QStringLiteral("DownloadSize"), double(a.download.size()));
    o.insert(QStringLiteral("SHA256"), QString::fromLatin1(u.SHA256));
    if (a.withSignature)
        o.insert(QStringLiteral("Signature"),
            signWith(testKeyPath(a.key), Korvex::SignedUpdateText(a.signedId.isNull() ? id : a.signedId, u)));
    return QJsonDocument(o).toJson();
}
