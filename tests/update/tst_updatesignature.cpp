// SPDX-License-Identifier: MIT
// The publisher's signature: only the exact signed text with the right key passes; the build's
// key is the tests' own here, and the program's flavour never carries it.
#include "Korvex.AutoUpdate.Build.h"
#include "Korvex.AutoUpdate.Signature.h"
#include "TestSigning.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Korvex;

namespace {

const QUuid kId(QStringLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}"));
const QByteArray kSha = QByteArrayLiteral("5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03");

TSignedUpdate good()
{
    TSignedUpdate u;
    u.ProductVersion = QStringLiteral("1.1.0.0");
    u.DownloadSize = 6;
    u.SHA256 = kSha;
    return u;
}

} // namespace

class TestUpdateSignature : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signedText()
    {
        QCOMPARE(SignedUpdateText(kId, good()),
            QByteArrayLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}\n1.1.0.0\n6\n") + kSha);
    }

    void verify_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("valid");
        QTest::newRow("as signed") << "" << true;
        QTest::newRow("another version") << "version" << false;
        QTest::newRow("another size") << "size" << false;
        QTest::newRow("another hash") << "sha" << false;
        QTest::newRow("another product") << "id" << false;
        QTest::newRow("a flipped signature bit") << "signature" << false;
        QTest::newRow("no signature") << "nosignature" << false;
        QTest::newRow("signature not Base64") << "garbage" << false;
        QTest::newRow("signed by another key") << "otherkey" << false;
        QTest::newRow("no key in the build") << "nokey" << false;
        QTest::newRow("upper-case hash") << "uppersha" << false;
        QTest::newRow("size 0") << "zerosize" << false;
    }
    void verify()
    {
        QFETCH(QString, field);
        QFETCH(bool, valid);
        const QString keyFile = testKeyPath(
            field == QLatin1String("otherkey") ? "other-signing-key.pem" : "test-signing-key.pem");
        TSignedUpdate u = good();
        if (field == QLatin1String("zerosize"))
            u.DownloadSize = 0;
        QString signature = signWith(keyFile, SignedUpdateText(kId, u));
        QUuid id = kId;
        QByteArray key = UpdatePublicKey();
        if (field == QLatin1String("version"))
            u.ProductVersion = QStringLiteral("1.1.0.1");
        else if (field == QLatin1String("size"))
            u.DownloadSize = 7;
        else if (field == QLatin1String("sha"))
            u.SHA256[0] = '6';
        else if (field == QLatin1String("uppersha"))
            u.SHA256 = u.SHA256.toUpper();
        else if (field == QLatin1String("id"))
            id = QUuid(QStringLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A11}"));
        else if (field == QLatin1String("signature")) {
            QByteArray raw = QByteArray::fromBase64(signature.toLatin1());
            raw[10] = char(raw[10] ^ 1);
            signature = QString::fromLatin1(raw.toBase64());
        } else if (field == QLatin1String("nosignature"))
            signature.clear();
        else if (field == QLatin1String("garbage"))
            signature = QStringLiteral("not*base64!");
        else if (field == QLatin1String("nokey"))
            key.clear();
        QCOMPARE(VerifyUpdateSignature(id, u, signature, key), valid);
    }

    // The program's own flavour never carries the tests' key.
    void programDoesNotCarryTheTestKey()
    {
        QFile program(QStringLiteral(QUORREL_EXE));
        QVERIFY(program.open(QIODevice::ReadOnly));
        const QByteArray testKey = UpdatePublicKey().toBase64();
        QCOMPARE(testKey.size(), 44);
        QVERIFY(!program.readAll().contains(testKey));
    }

    // The release tool signs what the program checks.
    void releaseToolSignsWhatTheProgramChecks()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("quorrel")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
        file.close();
        QProcess tool;
        tool.start(QStringLiteral(QUORREL_RELEASE_TOOL),
            { QStringLiteral("--key"), testKeyPath("test-signing-key.pem"), QStringLiteral("--id"),
                kId.toString(QUuid::WithBraces).toUpper(), QStringLiteral("--version"),
                QStringLiteral("1.1.0.0"), QStringLiteral("--file"), file.fileName(), QStringLiteral("--out"),
                dir.filePath(QStringLiteral("site")) });
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        QFile answer(dir.filePath(QStringLiteral("site/Query.asp")));
        QVERIFY(answer.open(QIODevice::ReadOnly));
        const QByteArray json = answer.readAll();
        const QString signature
            = QString::fromLatin1(json.mid(json.indexOf("\"Signature\": \"") + 14).split('"').value(0));
        QVERIFY(VerifyUpdateSignature(kId, good(), signature, UpdatePublicKey()));
        QCOMPARE(QFile(dir.filePath(QStringLiteral("site/Download.asp"))).size(), 6);

        tool.start(QStringLiteral(QUORREL_RELEASE_TOOL),
            { QStringLiteral("--key"), testKeyPath("test-signing-key.pem"), QStringLiteral("--public-key") });
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(QByteArray::fromBase64(tool.readAllStandardOutput().trimmed()), UpdatePublicKey());
    }
};

QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "tst_updatesignature.moc"
