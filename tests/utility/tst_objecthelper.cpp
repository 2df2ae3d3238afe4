// SPDX-License-Identifier: MIT
// Object monitors, class tests, casts and cloning.
#include "Korvex.Helpers.h"
#include "Korvex.Types.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace Korvex;
using Platform::EArgumentException;
using Platform::EAssertionFailed;

namespace {

QStringList captured;

void capture(const QString& text)
{
    captured.append(text);
}

class TThing : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(int twice READ twice)

public:
    Q_INVOKABLE explicit TThing(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
    Q_INVOKABLE TThing(int start, const QString& text)
        : count(start)
        , label(text)
    {
    }
    int twice() const { return 2 * count; }

    int count = 0;
    QString label;
};

class TDerivedThing : public TThing
{
    Q_OBJECT
    Q_PROPERTY(double weight MEMBER weight)

public:
    Q_INVOKABLE TDerivedThing(int start, const QString& text)
        : TThing(start, text)
    {
    }
    double weight = 0;
};

class TPlain : public QObject
{
    Q_OBJECT
};

struct Base
{
    virtual ~Base() = default;
};
struct Derived : Base
{
};

// Runs body on a thread of its own and waits for it.
template<class F>
void onOtherThread(F body)
{
    std::unique_ptr<QThread> thread(QThread::create(body));
    thread->start();
    QVERIFY(thread->wait(10000));
}

} // namespace

class TestObjectHelper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        captured.clear();
        Types::OutputDebugString = &capture;
    }
    void cleanup() { Types::OutputDebugString = &Platform::OutputDebugStringW; }

    void lockIsReentrantForItsThread()
    {
        int object = 0;
        QVERIFY(TObjectHelper::Lock(&object));
        QVERIFY(TObjectHelper::Lock(&object));
        QVERIFY(TObjectHelper::TryLock(&object));
        TObjectHelper::Unlock(&object);
        TObjectHelper::Unlock(&object);
        std::atomic<bool> other { true };
        onOtherThread([&] { other = TObjectHelper::TryLock(&object); });
        QVERIFY(!other);
        TObjectHelper::Unlock(&object);
        onOtherThread([&] {
            other = TObjectHelper::TryLock(&object);
            TObjectHelper::Unlock(&object);
        });
        QVERIFY(other);
    }

    void tryLockWaitsForARelease()
    {
        int object = 0;
        QVERIFY(TObjectHelper::Lock(&object));
        QSemaphore waiting;
        std::atomic<bool> entered { false };
        std::unique_ptr<QThread> thread(QThread::create([&] {
            waiting.release();
            entered = TObjectHelper::TryLock(&object, 60000);
            if (entered)
                TObjectHelper::Unlock(&object);
        }));
        thread->start();
        waiting.acquire();
        TObjectHelper::Unlock(&object);
        QVERIFY(thread->wait(60000));
        QVERIFY(entered);
    }

    void tryLockGivesUpAfterItsTimeout()
    {
        int object = 0;
        QVERIFY(TObjectHelper::Lock(&object));
        std::atomic<bool> entered { true };
        onOtherThread([&] { entered = TObjectHelper::TryLock(&object, 20); });
        QVERIFY(!entered);
        TObjectHelper::Unlock(&object);
    }

    void unlockWithoutTheLockRaises()
    {
        int object = 0;
        QVERIFY_THROWS_EXCEPTION(EMonitorLockException, TObjectHelper::Unlock(&object));
        QVERIFY(TObjectHelper::Lock(&object));
        std::atomic<bool> raised { false };
        onOtherThread([&] {
            try {
                TObjectHelper::Unlock(&object);
            } catch (const EMonitorLockException&) {
                raised = true;
            }
        });
        QVERIFY(raised);
        TObjectHelper::Unlock(&object);
    }

    void classTestsAndCasts()
    {
        TDerivedThing derived(1, QString());
        TPlain plain;
        QObject* asObject = &derived;
        QVERIFY(TObjectHelper::IsKindOf(asObject, TThing::staticMetaObject));
        QVERIFY(TObjectHelper::IsClass<TThing>(asObject));
        QVERIFY(!TObjectHelper::IsKindOf(nullptr, TThing::staticMetaObject));
        QCOMPARE(TObjectHelper::CastAs<TThing>(asObject), &derived);
        QCOMPARE(TObjectHelper::CastAs<TThing>(static_cast<QObject*>(&plain)), nullptr);
        QCOMPARE(TObjectHelper::CastAs<TThing>(static_cast<QObject*>(nullptr)), nullptr);
        Derived d;
        Base b;
        QCOMPARE(TObjectHelper::CastAs<Derived>(static_cast<Base*>(&d)), &d);
        QCOMPARE(TObjectHelper::CastAs<Derived>(&b), nullptr);
    }

    void cloneWithoutArgumentsKeepsParentAndProperties()
    {
        QObject owner;
        TThing thing(&owner);
        thing.count = 7;
        thing.label = QStringLiteral("seven");
        thing.setObjectName(QStringLiteral("thing"));
        const std::unique_ptr<QObject> copy = TObjectHelper::Clone(&thing);
        auto* clone = qobject_cast<TThing*>(copy.get());
        QVERIFY(clone);
        QCOMPARE(clone->parent(), &owner);
        QCOMPARE(clone->count, 7);
        QCOMPARE(clone->label, QStringLiteral("seven"));
        QCOMPARE(clone->objectName(), QStringLiteral("thing"));
        QVERIFY(captured.contains(QStringLiteral("Property twice not writable")));
    }

    void cloneWithArguments()
    {
        TDerivedThing thing(3, QStringLiteral("x"));
        thing.weight = 2.5;
        const std::unique_ptr<QObject> copy = TObjectHelper::Clone(&thing, { 9, QStringLiteral("y") });
        auto* clone = qobject_cast<TDerivedThing*>(copy.get());
        QVERIFY(clone);
        // The properties are copied after construction.
        QCOMPARE(clone->count, 3);
        QCOMPARE(clone->weight, 2.5);
    }

    void cloneErrors()
    {
        TDerivedThing thing(1, QString());
        try {
            TObjectHelper::Clone(&thing);
            QFAIL("no error");
        } catch (const EArgumentException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Constructor of TDerivedThing expects 2 parameters, not 0"));
        }
        TPlain plain;
        try {
            TObjectHelper::Clone(&plain);
            QFAIL("no error");
        } catch (const ENotImplemented& e) {
            QCOMPARE(e.Message(), QStringLiteral("Create method of TPlain is not a constructor"));
        }
        QVERIFY(!TObjectHelper::Clone(nullptr));
    }

    void copyPropertiesNeedsADescendant()
    {
        TThing thing;
        TDerivedThing derived(1, QString());
        try {
            TObjectHelper::CopyProperties(thing, derived);
            QFAIL("no error");
        } catch (const EAssertionFailed& e) {
            QCOMPARE(e.Message(), QStringLiteral("Source is not a TDerivedThing descendant!"));
        }
    }
};

QTEST_GUILESS_MAIN(TestObjectHelper)
#include "tst_objecthelper.moc"
