// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Signature.h"

#include <sodium.h>

namespace Korvex {

namespace {

bool isSha256Hex(const QByteArray& hex)
{
    if (hex.size() != 64)
        return false;
    for (const char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

QByteArray SignedUpdateText(const QUuid& id, const TSignedUpdate& update)
{
    return id.toString(QUuid::WithBraces).toUpper().toUtf8() + '\n' + update.ProductVersion.toUtf8() + '\n'
        + QByteArray::number(update.DownloadSize) + '\n' + update.SHA256;
}

bool VerifyUpdateSignature(
    const QUuid& id, const TSignedUpdate& update, const QString& signatureBase64, const QByteArray& publicKey)
{
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || update.ProductVersion.isEmpty()
        || update.DownloadSize == 0 || !isSha256Hex(update.SHA256))
        return false;
    const auto decoded = QByteArray::fromBase64Encoding(
        signatureBase64.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES)
        return false;
    if (sodium_init() < 0)
        return false;
    const QByteArray text = SignedUpdateText(id, update);
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(decoded.decoded.constData()),
               reinterpret_cast<const unsigned char*>(text.constData()), quint64(text.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

} // namespace Korvex
