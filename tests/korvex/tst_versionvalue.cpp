// SPDX-License-Identifier: MIT
// Version texts as ordered numbers, under locales with either decimal separator.
#include "Korvex.AutoUpdate.h"

#include <QLocale>
#include <QTest>

class TestVersionValue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void value_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        for (const char* locale : { "en_US", "de_DE" }) {
            const QString l = QString::fromLatin1(locale);
            QTest::addRow("%s 1.0.3.0", locale) << l << "1.0.3.0" << 1.03;
            QTest::addRow("%s 1.2", locale) << l << "1.2" << 1.2;
            QTest::addRow("%s 2", locale) << l << "2" << 2.0;
            QTest::addRow("%s 1.0.10.0", locale) << l << "1.0.10.0" << 1.01;
            QTest::addRow("%s empty", locale) << l << "" << 0.0;
            QTest::addRow("%s text", locale) << l << "beta" << 0.0;
        }
    }
    void value()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(double, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(double(Korvex::VersionValue(text)), expected);
    }

    void laterVersionsOrderHigher()
    {
        QVERIFY(Korvex::VersionValue(QStringLiteral("1.0.3.0"))
            > Korvex::VersionValue(QStringLiteral("1.0.10.0")));
        QVERIFY(
            Korvex::VersionValue(QStringLiteral("1.1")) > Korvex::VersionValue(QStringLiteral("1.0.9.9")));
    }
};

QTEST_GUILESS_MAIN(TestVersionValue)
#include "tst_versionvalue.moc"
