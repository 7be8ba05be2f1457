// The media-path rule in both of its tests for an address: the two web schemes, and the bare
// "http" prefix that some profile and playlist screens use.
#include "data/api/server_config.h"

#include <QTest>

class TestServerConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives one path and two expected addresses, one for each way of deciding whether the
    // path is already absolute. Most rows expect the same from both; those where the two differ
    // show what a screen would change by switching from one test to the other.
    void absoluteMediaUrl_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("webScheme");
        QTest::addColumn<QString>("httpPrefix");

        const QString o = QStringLiteral("https://media.example");
        const QString f = QStringLiteral("nivra");
        // An empty path stays empty. Joined like any other, it would become the address of the api
        // folder and look like a real picture address.
        QTest::newRow("empty") << o << f << QString() << QString() << QString();
        QTest::newRow("https address") << o << f << "https://cdn.example/a.jpg"
                                       << "https://cdn.example/a.jpg" << "https://cdn.example/a.jpg";
        QTest::newRow("http address") << o << f << "http://cdn.example/a.jpg" << "http://cdn.example/a.jpg"
                                      << "http://cdn.example/a.jpg";
        // A leading slash means the path starts at the origin, so the folder "nivra" is left out.
        QTest::newRow("from the origin") << o << f << "/images/covers/3.jpg"
                                         << "https://media.example/images/covers/3.jpg"
                                         << "https://media.example/images/covers/3.jpg";
        QTest::newRow("from the api folder") << o << f << "uploads/a.jpg" << "https://media.example/nivra/uploads/a.jpg"
                                             << "https://media.example/nivra/uploads/a.jpg";
        // With no folder its slash goes too; otherwise the result would have two slashes after the
        // host.
        QTest::newRow("no api folder") << o << QString() << "uploads/a.jpg" << "https://media.example/uploads/a.jpg"
                                       << "https://media.example/uploads/a.jpg";
        // Where the two tests part: a path that starts with "http" but with no scheme after it.
        QTest::newRow("http without a scheme") << o << f << "httpdocs/a.jpg"
                                               << "https://media.example/nivra/httpdocs/a.jpg" << "httpdocs/a.jpg";
        // The colon alone does not make a web scheme, which needs "://", but the four letters
        // satisfy the prefix test, so that one returns the path untouched.
        QTest::newRow("http: without slashes") << o << f << "http:a.jpg" << "https://media.example/nivra/http:a.jpg"
                                               << "http:a.jpg";
        QTest::newRow("bare http") << o << f << "http" << "https://media.example/nivra/http" << "http";
        // Neither test folds case or looks past the start.
        QTest::newRow("upper-case scheme") << o << f << "HTTPS://cdn.example/a.jpg"
                                           << "https://media.example/nivra/HTTPS://cdn.example/a.jpg"
                                           << "https://media.example/nivra/HTTPS://cdn.example/a.jpg";
        // The path is not trimmed: the blank hides the scheme from both tests and is carried into
        // the joined address.
        QTest::newRow("scheme after a blank") << o << f << " https://cdn.example/a.jpg"
                                              << "https://media.example/nivra/ https://cdn.example/a.jpg"
                                              << "https://media.example/nivra/ https://cdn.example/a.jpg";
        // A scheme other than the two web ones is not recognised, so the address is joined to the
        // api folder like a relative path.
        QTest::newRow("other scheme") << o << f << "ftp://cdn.example/a.jpg"
                                      << "https://media.example/nivra/ftp://cdn.example/a.jpg"
                                      << "https://media.example/nivra/ftp://cdn.example/a.jpg";
    }
    void absoluteMediaUrl()
    {
        QFETCH(QString, origin);
        QFETCH(QString, folder);
        QFETCH(QString, path);
        QFETCH(QString, webScheme);
        QFETCH(QString, httpPrefix);
        const ServerConfig server(origin, folder);
        // The call without a second argument must give the same as WebScheme, so a change of the
        // default would fail here on the rows where the two tests differ.
        QCOMPARE(server.absoluteMediaUrl(path), webScheme);
        QCOMPARE(server.absoluteMediaUrl(path, ServerConfig::AbsoluteTest::WebScheme), webScheme);
        QCOMPARE(server.absoluteMediaUrl(path, ServerConfig::AbsoluteTest::HttpPrefix), httpPrefix);
    }
};

QTEST_GUILESS_MAIN(TestServerConfig)
#include "test_server_config.moc"
