// How the user lists read the server's user maps: ids in either form, the search text, the
// exact username, and the name and letter fallbacks of the search results and follow lists.
#include "features/profile/domain/user_list_rows.h"

#include <QJsonArray>
#include <QTest>

class TestUserListRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void userIds_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qlonglong>("id"); // 0: none
        QTest::newRow("number") << QJsonValue(7) << 7LL;
        QTest::newRow("text") << QJsonValue(QStringLiteral("12")) << 12LL;
        QTest::newRow("text with blanks") << QJsonValue(QStringLiteral(" 5 ")) << 5LL;
        QTest::newRow("not a number") << QJsonValue(QStringLiteral("abc")) << 0LL;
        QTest::newRow("empty text") << QJsonValue(QString()) << 0LL;
        QTest::newRow("zero") << QJsonValue(0) << 0LL;
        QTest::newRow("negative text") << QJsonValue(QStringLiteral("-3")) << 0LL;
        // A fraction is refused, not cut down to 2.
        QTest::newRow("fraction") << QJsonValue(2.5) << 0LL;
        // QJsonObject gives Undefined for an absent key, so this row stands for a user map without
        // an id.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 0LL;
        QTest::newRow("bool") << QJsonValue(true) << 0LL;
    }
    void userIds()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qlonglong, id);
        QCOMPARE(UserListRows::userId(value).value_or(0), id);
    }

    void searchText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query"); // "<none>": nothing is searched
        // Blank text gives no query at all, unlike "@" below, which gives an empty one. The blank
        // check therefore has to look at the text before the @ is taken off.
        QTest::newRow("blank") << "   " << "<none>";
        // Trimming comes before the @ is removed; otherwise the leading blanks would hide it and
        // "@Sara" would be searched.
        QTest::newRow("blanks and @") << "  @Sara " << "Sara";
        QTest::newRow("@ alone") << "@" << "";
        QTest::newRow("only one @ goes") << "@@x" << "@x";
        QTest::newRow("not trimmed after @") << "@ x" << " x";
        QTest::newRow("@ inside stays") << "a@b" << "a@b";
    }
    void searchText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, query);
        QCOMPARE(UserListRows::searchQuery(typed).value_or(QStringLiteral("<none>")), query);
    }

    void exactUsernameInAnyCase()
    {
        const QList<QJsonObject> users{
            {{QStringLiteral("username"), QStringLiteral("johnny")}},
            {{QStringLiteral("display_name"), QStringLiteral("john")}},
            {{QStringLiteral("username"), QStringLiteral("JoHn")}},
            {{QStringLiteral("username"), QStringLiteral("john")}},
        };
        // Index 2 is the first whole match: "johnny" only starts with the text, the second user
        // has john as a display name and no username, and the later "john" comes too late.
        QCOMPARE(UserListRows::exactMatch(users, QStringLiteral("JOHN")), 2);
        QCOMPARE(UserListRows::exactMatch(users, QStringLiteral("jo")), -1);
    }

    void rows_data()
    {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<bool>("followList");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("verified");
        const QJsonObject bare{{QStringLiteral("display_name"), QStringLiteral("مینا")}, {QStringLiteral("name"), QStringLiteral("نام")}};
        QJsonObject withInitial = bare;
        withInitial.insert(QStringLiteral("initial"), QStringLiteral("ن"));
        // The number 1 counts as verified here, while the text "1" in textFlag does not.
        const QJsonObject onlyName{{QStringLiteral("name"), QStringLiteral("Reza")}, {QStringLiteral("is_verified"), 1}};
        const QJsonObject textFlag{{QStringLiteral("avatar_initial"), QStringLiteral("A")}, {QStringLiteral("is_verified"), QStringLiteral("1")}};
        QTest::newRow("search: letter of the name") << bare << false << "مینا" << "م" << false;
        QTest::newRow("search: no name") << QJsonObject() << false << "" << "?" << false;
        QTest::newRow("search: avatar_initial first") << textFlag << false << "" << "A" << false;
        // Search results ignore the "name" key, so the row has no name to take a letter from and
        // shows "?". The follow list reads the same map as "Reza".
        QTest::newRow("search: no name fallback") << onlyName << false << "" << "?" << true;
        // A follow list takes its letter from "initial" and does not derive one from the name, so
        // مینا still gets "?".
        QTest::newRow("follow: ? without initial") << bare << true << "مینا" << "?" << false;
        QTest::newRow("follow: initial") << withInitial << true << "مینا" << "ن" << false;
        QTest::newRow("follow: name fallback") << onlyName << true << "Reza" << "?" << true;
    }
    void rows()
    {
        QFETCH(QJsonObject, user);
        QFETCH(bool, followList);
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QFETCH(bool, verified);
        const auto reading = followList ? UserListRows::followList() : UserListRows::searchResults();
        const UserListRows::Row row = UserListRows::row(user, reading, [](const QString &p) { return QStringLiteral("http://h/") + p; });
        QCOMPARE(row.name, name);
        QCOMPARE(row.initial, initial);
        QCOMPARE(row.verified, verified);
        QCOMPARE(row.imageUrl, QString());
    }

    void followListOfAPublicProfileFallsBackToTheUsername()
    {
        const QJsonObject user{{QStringLiteral("username"), QStringLiteral("kaveh")}, {QStringLiteral("avatar"), QStringLiteral("a.png")}};
        const auto row = UserListRows::row(user, UserListRows::followList(true), [](const QString &p) { return QStringLiteral("http://h/") + p; });
        QCOMPARE(row.name, QStringLiteral("kaveh"));
        QCOMPARE(row.imageUrl, QStringLiteral("http://h/a.png"));
        // Without the true argument the username does not stand in, and the name stays empty.
        QCOMPARE(UserListRows::row(user, UserListRows::followList(), {}).name, QString());
    }
};

QTEST_GUILESS_MAIN(TestUserListRows)
#include "test_user_list_rows.moc"
