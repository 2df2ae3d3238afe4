// SPDX-License-Identifier: MIT
// The application's error handler and the forms' creation, activation and destruction steps.
#include "Exceptions.h"
#include "Application.h"
#include "Forms.h"

#include <QTest>

namespace {

// Records which steps ran, and whether its own member was still alive in them.
class TRecordingForm : public Platform::TForm
{
public:
    explicit TRecordingForm(QStringList& log)
        : m_log(log)
    {
        OnCreate = [this] { m_log << QStringLiteral("OnCreate"); };
        OnDestroy = [this] { m_log << QStringLiteral("OnDestroy ") + m_member; };
    }
    ~TRecordingForm() override { m_log << QStringLiteral("destructor"); }

protected:
    void DoCreate() override
    {
        m_log << QStringLiteral("DoCreate ") + m_member;
        Platform::TForm::DoCreate();
    }
    void DoDestroy() override
    {
        m_log << QStringLiteral("DoDestroy ") + m_member;
        Platform::TForm::DoDestroy();
    }

private:
    QStringList& m_log;
    QString m_member = QStringLiteral("alive");
};

// Raises the given error when it receives any user event.
class TThrower : public QObject
{
public:
    std::function<void()> raise;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            raise();
        return QObject::event(e);
    }
};

} // namespace

class TestForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsReachTheDerivedFormWhileItIsWhole()
    {
        QStringList log;
        {
            auto form = Platform::MakeForm<TRecordingForm>(log);
            QCOMPARE(log, (QStringList { "DoCreate alive", "OnCreate" }));
        }
        QCOMPARE(log,
            (QStringList {
                "DoCreate alive", "OnCreate", "DoDestroy alive", "OnDestroy alive", "destructor" }));
    }

    void activationHandlerCanRemoveItself()
    {
        auto form = Platform::MakeForm<Platform::TForm>();
        int runs = 0;
        form->OnActivate = [&] {
            ++runs;
            form->OnActivate = nullptr;
        };
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QTRY_COMPARE(runs, 1);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(form.get(), &activate);
        QCOMPARE(runs, 1);
    }

    void errorHandler_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("abort is silent") << 0 << "";
        QTest::newRow("general error") << 1 << "Cannot open file \"x\"";
        QTest::newRow("derived error") << 2 << "System Error.  Code: 2.\nNo such file or directory";
        QTest::newRow("standard exception") << 3 << "bad";
    }
    void errorHandler()
    {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        QStringList messages;
        Platform::Application->SetExceptionHandler([&](const QString& m) { messages << m; });
        TThrower thrower;
        thrower.raise = [kind] {
            switch (kind) {
            case 0:
                throw Platform::EAbort(QStringLiteral("quiet"));
            case 1:
                throw Platform::EFOpenError(QStringLiteral("Cannot open file \"x\""));
            case 2:
                Platform::RaiseLastOSError(2);
            default:
                throw std::runtime_error("bad");
            }
        };
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
        Platform::Application->SetExceptionHandler(nullptr);
        QCOMPARE(messages, shown.isEmpty() ? QStringList {} : QStringList { shown });
    }
};

int main(int argc, char** argv)
{
    Platform::TApplication app(argc, argv);
    TestForms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_forms.moc"
