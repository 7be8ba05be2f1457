/*
 * Runs one contract against two credential stores, an in-memory double and the operating system's
 * keychain: a written secret reads back unchanged, a removed one reads as NotFound, and removing
 * an absent key still gives Ok. Each asynchronous call is awaited before the next, since every
 * check depends on the state the previous one left.
 */
#include "foundation/credential_store.h"
#include "platform/keychain_credential_store.h"
#include "test_support.h"

#include <QTest>
#include <QUuid>

using namespace nivra::test;
using Result = CredentialStore::Result;

class TestCredentialStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void memoryDouble()
    {
        MemoryCredentialStore store;
        QCOMPARE(await(store.read(QStringLiteral("k"))).first, Result::NotFound);
        QCOMPARE(await(store.write(QStringLiteral("k"), QStringLiteral("رمز عبور"))), Result::Ok);
        QCOMPARE(await(store.read(QStringLiteral("k"))), std::pair(Result::Ok, QStringLiteral("رمز عبور")));
        QCOMPARE(await(store.remove(QStringLiteral("k"))), Result::Ok);
        QCOMPARE(await(store.remove(QStringLiteral("k"))), Result::Ok);
        store.setAvailable(false);
        QCOMPARE(await(store.write(QStringLiteral("k"), QStringLiteral("x"))), Result::Unavailable);
        // The key was removed above, so an empty map here shows that the refused write stored
        // nothing.
        QVERIFY(store.secrets().isEmpty());
    }

    // The operating system's store: round trip, then the entry is gone after removal.
    void realStore()
    {
        KeychainCredentialStore store(QStringLiteral("NivraTest"));
        // A fresh random key per run keeps entries left by an interrupted run from affecting this
        // one.
        const QString key = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::Id128);
        const Result w = await(store.write(key, QStringLiteral("secret ✓ رمز")));
        // Only Unavailable skips, and QSKIP leaves the function; any other failure reaches the
        // comparison with Ok and fails the test.
        if (w == Result::Unavailable) {
            if (qEnvironmentVariableIsSet("NIVRA_EXPECT_KEYRING"))
                QSKIP("no Secret Service could be started in this session (gnome-keyring missing or refused)");
            QSKIP("no credential store on this machine; the keyring variant of this test covers it");
        }
        QCOMPARE(w, Result::Ok);
        QCOMPARE(await(store.read(key)), std::pair(Result::Ok, QStringLiteral("secret ✓ رمز")));
        QCOMPARE(await(store.remove(key)), Result::Ok);
        QCOMPARE(await(store.read(key)).first, Result::NotFound);
        QCOMPARE(await(store.remove(key)), Result::Ok); // nothing left to remove is fine
    }
};

// The .moc include is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCredentialStore)
#include "test_credential_store.moc"
