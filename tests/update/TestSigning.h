// SPDX-License-Identifier: MIT
// Signing as the publisher does, with the key files of keys/ (PEM, as scripts/release.sh
// reads them), for answers the tests make up.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sodium.h>

inline QString testKeyPath(const char* name)
{
    return QStringLiteral(QUORREL_TEST_KEYS "/") + QLatin1String(name);
}

struct TestKeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};

// The key pair of a PEM private key file: PKCS#8 of an Ed25519 key ends with the 32-byte seed.
inline TestKeyPair keyPairOf(const QString& pemFile)
{
    QFile file(pemFile);
    if (!file.open(QIODevice::ReadOnly) || sodium_init() < 0)
        return {};
    QByteArray pem = file.readAll();
    pem.replace("-----BEGIN PRIVATE KEY-----", "").replace("-----END PRIVATE KEY-----", "");
    const QByteArray seed = QByteArray::fromBase64(pem.simplified()).right(32);
    TestKeyPair keys { QByteArray(crypto_sign_PUBLICKEYBYTES, 0), QByteArray(crypto_sign_SECRETKEYBYTES, 0) };
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
        reinterpret_cast<unsigned char*>(keys.secretKey.data()),
        reinterpret_cast<const unsigned char*>(seed.constData()));
    return keys;
}

// The Base64 signature of text by the PEM private key file.
inline QString signWith(const QString& pemFile, const QByteArray& text)
{
    const TestKeyPair keys = keyPairOf(pemFile);
    QByteArray sig(crypto_sign_BYTES, 0);
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
        reinterpret_cast<const unsigned char*>(text.constData()), quint64(text.size()),
        reinterpret_cast<const unsigned char*>(keys.secretKey.constData()));
    return QString::fromLatin1(sig.toBase64());
}
