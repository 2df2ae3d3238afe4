// SPDX-License-Identifier: MIT
// `cmake --install` into a private DESTDIR: every file a desktop needs is where freedesktop
// looks for it, the desktop validators accept the menu entry and the metainfo, the menu entry
// offers every picture type the program reads, and the installed program starts, shows its
// window with its icon in a real X server and answers --version.
#include "../e2e/XSession.h"
#include "CodecFormats.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Ran
{
    int status = -1;
    QString output;
};

Ran run(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Ran ran;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return ran;
    }
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.output = QString::fromUtf8(process.readAll());
    return ran;
}

const QString kAppId = QStringLiteral("com.korvex.Quorrel");

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_root; // DESTDIR followed by the prefix

    QString installed(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }
    QString desktopFile() const
    {
        return installed(QStringLiteral("share/applications/") + kAppId + ".desktop");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString destdir = m_dir.filePath(QStringLiteral("destdir"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), destdir);
        const Ran ran = run(
            QStringLiteral(CMAKE_COMMAND), { QStringLiteral("--install"), QStringLiteral(BUILD_DIR) }, env);
        QVERIFY2(ran.status == 0, qPrintable(ran.output));
        m_root = destdir + QStringLiteral(INSTALL_PREFIX);
    }

    void filesAreInPlace_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("iconSize"); // 0: not a PNG icon
        QTest::newRow("program") << "bin/quorrel" << 0;
        QTest::newRow("menu entry") << "share/applications/com.korvex.Quorrel.desktop" << 0;
        QTest::newRow("metainfo") << "share/metainfo/com.korvex.Quorrel.metainfo.xml" << 0;
        QTest::newRow("manual page") << "share/man/man1/quorrel.1" << 0;
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/com.korvex.Quorrel.svg" << 0;
        for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256, 512 })
            QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(size)))
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/com.korvex.Quorrel.png").arg(size) << size;
    }

    void filesAreInPlace()
    {
        QFETCH(QString, file);
        QFETCH(int, iconSize);
        QVERIFY2(QFileInfo(installed(file)).isFile(), qPrintable(installed(file)));
        if (iconSize > 0) {
            QImageReader reader(installed(file));
            const QImage icon = reader.read();
            QCOMPARE(icon.size(), QSize(iconSize, iconSize));
            QVERIFY(icon.hasAlphaChannel());
            QCOMPARE(qAlpha(icon.pixel(0, 0)), 0); // rounded corners, no square background
            QVERIFY(qAlpha(icon.pixel(iconSize / 2, iconSize / 2)) > 0);
        }
    }

    void validatorsAccept_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop-file-validate")
            << "desktop-file-validate" << QStringList() << "share/applications/com.korvex.Quorrel.desktop";
        QTest::newRow("appstreamcli") << "appstreamcli" << QStringList { "validate", "--no-net" }
                                      << "share/metainfo/com.korvex.Quorrel.metainfo.xml";
    }

    void validatorsAccept()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        const Ran ran = run(program, arguments + QStringList { installed(file) });
        QVERIFY2(ran.status == 0, qPrintable(ran.output));
        if (program == QLatin1String("desktop-file-validate"))
            QVERIFY2(ran.output.trimmed().isEmpty(), qPrintable(ran.output)); // not even a hint
    }

    void menuEntryOffersEveryReadableType()
    {
        // Read by hand: the desktop format's ";" lists are comments to QSettings.
        QFile entry(desktopFile());
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        QHash<QString, QString> keys;
        for (const QString& line : QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        const QStringList offered
            = keys.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QVERIFY(offered.size() > 10);
        QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("quorrel %F"));
        const QMimeDatabase mime;
        for (const Platform::TCodecFormat& format : Platform::CodecFormats()) {
            if (format.reader == Platform::TCodecLibrary::None)
                continue;
            const QMimeType type = mime.mimeTypeForFile(
                QStringLiteral("x.") + format.extensions.first(), QMimeDatabase::MatchExtension);
            if (type.isDefault())
                continue; // the desktop knows no type for it
            QStringList names = type.aliases();
            names.append(type.name());
            const bool listed = std::any_of(
                names.cbegin(), names.cend(), [&](const QString& name) { return offered.contains(name); });
            QVERIFY2(listed,
                qPrintable(QStringLiteral("%1 (%2) is read but not offered")
                               .arg(type.name(), format.extensions.first())));
        }
    }

    void manualPageNamesTheVersion()
    {
        QFile page(installed(QStringLiteral("share/man/man1/quorrel.1")));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(page.readAll());
        // The release the installed program tells with --version, as "Quorrel 1.0.3".
        const Ran version = run(installed(QStringLiteral("bin/quorrel")), { QStringLiteral("--version") });
        QCOMPARE(version.status, 0);
        const QString release = version.output.trimmed();
        QVERIFY2(text.contains(QStringLiteral(".TH QUORREL 1 \"\" \"%1\"").arg(release)), qPrintable(release));
        QVERIFY(!text.contains(QLatin1Char('@')));
        QVERIFY(text.contains(QStringLiteral("\\-\\-band")));
    }

    void installedProgramRuns()
    {
        const QString program = installed(QStringLiteral("bin/quorrel"));
        const Ran version = run(program, { QStringLiteral("--version") });
        QCOMPARE(version.status, 0);
        QVERIFY2(version.output.startsWith(QStringLiteral("Quorrel ")), qPrintable(version.output));

        XSession session;
        QVERIFY2(session.start(), qPrintable(session.Error()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), session.display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        QProcess quorrel;
        quorrel.setProcessEnvironment(env);
        quorrel.setProcessChannelMode(QProcess::ForwardedChannels);
        quorrel.start(program, {});
        QVERIFY(quorrel.waitForStarted(5000));
        const QString window = session
                                   .xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                                       QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                       QString::number(quorrel.processId()) })
                                   .section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(!window.isEmpty(), "the installed program showed no window");
        QVERIFY(session.xdotool({ QStringLiteral("getwindowname"), window })
                    .startsWith(QStringLiteral("Quorrel")));
        // The window carries its icon for task bars and switchers.
        QProcess xprop;
        QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
        xenv.insert(QStringLiteral("DISPLAY"), session.display());
        xprop.setProcessEnvironment(xenv);
        xprop.start(QStringLiteral("xprop"),
            { QStringLiteral("-id"), window, QStringLiteral("-notype"), QStringLiteral("_NET_WM_ICON") });
        QVERIFY(xprop.waitForFinished(10000));
        QVERIFY2(
            QString::fromUtf8(xprop.readAll()).contains(QStringLiteral("Icon (")), "the window has no icon");
        quorrel.terminate();
        QVERIFY(quorrel.waitForFinished(10000));
        QCOMPARE(quorrel.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
