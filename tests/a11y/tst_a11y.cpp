// SPDX-License-Identifier: MIT
// The window as a screen reader meets it: the real program in a private X server and D-Bus
// session, its accessibility tree read through AT-SPI (pyatspi, as Orca reads it). Every
// control has its name and role, the controls that need one a description, and the views
// describe the picture's size, the band's rows and the result as they change.
#include "../e2e/XSession.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

XSession* g_session = nullptr;


} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QProcess m_bus;
    QString m_busAddress;
    std::unique_ptr<QProcess> m_program;

    QProcessEnvironment session() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_session->display());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        return env;
    }

    // The program's accessible objects as AT-SPI gives them; empty before it has registered.
    QJsonArray tree() const
    {
        QProcess reader;
        reader.setProcessEnvironment(session());
        // Debian's interpreter, which has pyatspi, whatever python3 comes first on the PATH.
        reader.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(ATSPI_TREE), QString::number(m_program->processId()) });
        if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
            return {};
        return QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    }

    // The first showing object of that name and role, as read now.
    static QJsonObject find(const QJsonArray& objects, const QString& name, const QString& role)
    {
        for (const QJsonValue& value : objects) {
            const QJsonObject object = value.toObject();
            if (object[QStringLiteral("name")].toString() == name && object[QStringLiteral("role")].toString() == role)
                return object;
        }
        return {};
    }

    // Waits until the named object's description matches pattern; the last one read otherwise.
    QString describedAs(const QString& name, const QRegularExpression& pattern) const
    {
        QString description;
        [[maybe_unused]] const bool matched = QTest::qWaitFor(
            [&] {
                description = find(tree(), name, QStringLiteral("image"))[QStringLiteral("description")].toString();
                return pattern.match(description).hasMatch();
            },
            20000);
        return description;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_runtime.isValid());
        // A private session bus: the AT-SPI bus is started on it, for this run alone.
        m_bus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
        QVERIFY2(m_bus.waitForStarted(5000), "dbus-daemon did not start");
        QTRY_VERIFY_WITH_TIMEOUT(m_bus.canReadLine() || (m_bus.waitForReadyRead(100) && m_bus.canReadLine()), 10000);
        m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
        QVERIFY(!m_busAddress.isEmpty());

        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(session());
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        m_program->start(QStringLiteral(QUORREL_EXE), { QStringLiteral(QUORREL_SAMPLE) });
        QVERIFY(m_program->waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!find(tree(), QStringLiteral("Picture"), QStringLiteral("image")).isEmpty(), 30000);
    }

    void cleanupTestCase()
    {
        if (m_program)
            EndProcess(*m_program);
        EndProcess(m_bus);
    }

    void controlsHaveNamesAndRoles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role"); // AT-SPI's role name
        QTest::addColumn<QString>("description"); // a part of it; empty: none asked for

        QTest::newRow("Taller") << "Taller"
                                << "push button"
                                << "top edge up";
        QTest::newRow("Shorter") << "Shorter"
                                 << "push button"
                                 << "top edge down";
        QTest::newRow("Up") << "Up"
                            << "push button"
                            << "whole band up";
        QTest::newRow("Down") << "Down"
                              << "push button"
                              << "whole band down";
        QTest::newRow("Scale") << "Scale"
                               << "spin button"
                               << "1 to 300 percent";
        QTest::newRow("picture view") << "Picture"
                                      << "image"
                                      << "The picture";
        QTest::newRow("band view") << "Band"
                                   << "image"
                                   << "band";
        QTest::newRow("result view") << "Result"
                                     << "image"
                                     << "result";
        QTest::newRow("File menu") << "File"
                                   << "menu item"
                                   << "";
        QTest::newRow("File popup") << "File"
                                    << "popup menu"
                                    << "";
        QTest::newRow("Edit menu") << "Edit"
                                   << "menu item"
                                   << "";
        QTest::newRow("Help menu") << "Help"
                                   << "menu item"
                                   << "";
        QTest::newRow("Help popup") << "Help"
                                    << "popup menu"
                                    << "";
        QTest::newRow("Open Recent popup") << "Open Recent"
                                           << "popup menu"
                                           << "";
        QTest::newRow("Open") << "Open"
                              << "menu item"
                              << "";
        QTest::newRow("Check for Update") << "Check for Update"
                                          << "menu item"
                                          << "";
        // The band-row number boxes and the status bar go here, with the names they are given.
    }

    void controlsHaveNamesAndRoles()
    {
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(QString, description);
        const QJsonObject object = find(tree(), name, role);
        QVERIFY2(!object.isEmpty(), qPrintable(QStringLiteral("no %1 named \"%2\"").arg(role, name)));
        if (!description.isEmpty())
            QVERIFY2(object[QStringLiteral("description")].toString().contains(description, Qt::CaseInsensitive),
                qPrintable(object[QStringLiteral("description")].toString()));
    }

    void theCaptionNamesTheRelease()
    {
        // "Quorrel 1.0.3" from --version is v1.03 in the caption, as the About box's history has it.
        QProcess version;
        version.start(QStringLiteral(QUORREL_EXE), { QStringLiteral("--version") });
        QVERIFY(version.waitForFinished(15000));
        const QStringList numbers
            = QString::fromUtf8(version.readAllStandardOutput()).trimmed().section(QLatin1Char(' '), 1).split(QLatin1Char('.'));
        QCOMPARE(numbers.size(), 3);
        const QString caption = QStringLiteral("Quorrel v%1.%2%3 ").arg(numbers[0], numbers[1], numbers[2]);
        const QJsonArray objects = tree();
        const bool named = std::any_of(objects.begin(), objects.end(), [&](const QJsonValue& object) {
            return object[QStringLiteral("role")].toString() == QLatin1String("frame")
                && object[QStringLiteral("name")].toString().startsWith(caption);
        });
        QVERIFY2(named, qPrintable(caption));
    }

    void thePictureViewTellsItsSize()
    {
        const QSize size = QImageReader(QStringLiteral(QUORREL_SAMPLE)).size();
        const QString pixels = QStringLiteral("%1 by %2 pixels").arg(size.width()).arg(size.height());
        QVERIFY2(describedAs(QStringLiteral("Picture"), QRegularExpression(pixels)).contains(pixels), qPrintable(pixels));
    }

    void theViewsFollowTheBand()
    {
        // A drag down the middle of the picture, as a sighted user chooses the band.
        const QJsonArray objects = tree();
        const QJsonArray box = find(objects, QStringLiteral("Picture"), QStringLiteral("image"))[QStringLiteral("box")].toArray();
        QCOMPARE(box.size(), 4);
        const int x = box[0].toInt() + box[2].toInt() / 2;
        const int y = box[1].toInt() + box[3].toInt() / 2;
        g_session->xdotool({ QStringLiteral("mousemove"), QString::number(x), QString::number(y - 10),
            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(x),
            QString::number(y + 10), QStringLiteral("mouseup"), QStringLiteral("1") });

        const QRegularExpression rows(QStringLiteral("rows (\\d+) to (\\d+) \\((\\d+) rows\\)"));
        const QString band = describedAs(QStringLiteral("Band"), rows);
        const QRegularExpressionMatch inBand = rows.match(band);
        QVERIFY2(inBand.hasMatch(), qPrintable(band));
        QCOMPARE(inBand.captured(2).toInt() - inBand.captured(1).toInt() + 1, inBand.captured(3).toInt());
        // The picture view names the same rows, the result its scale.
        const QString picture = describedAs(QStringLiteral("Picture"), rows);
        QCOMPARE(rows.match(picture).captured(0), inBand.captured(0));
        const QString result = describedAs(QStringLiteral("Result"), QRegularExpression(QStringLiteral("at 90 percent")));
        QVERIFY2(result.contains(QStringLiteral("at 90 percent")), qPrintable(result));
    }
};

int main(int argc, char** argv)
{
    return runSuiteInXSession<TestAccessibility>(argc, argv, g_session);
}

#include "tst_a11y.moc"
