// SPDX-License-Identifier: MIT
// The publisher's signature over an offered update: Ed25519 (libsodium) over the text
// "{GUID}" LF version LF size LF sha256-hex, so that neither the program nor its size and hash
// can be swapped without the publisher's secret key.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

namespace Korvex {

// What a signed answer of the download server promises about the download.
struct TSignedUpdate
{
    QString ProductVersion;
    quint32 DownloadSize = 0;
    // 64 lower-case hexadecimal digits.
    QByteArray SHA256;
};

// The signed text, UTF-8.
QByteArray SignedUpdateText(const QUuid& id, const TSignedUpdate& update);

// True when signatureBase64 is a valid detached signature of update by publicKey (32 bytes).
// An empty or malformed key, signature, size or hash gives false.
bool VerifyUpdateSignature(const QUuid& id, const TSignedUpdate& update, const QString& signatureBase64,
    const QByteArray& publicKey);

} // namespace Korvex
