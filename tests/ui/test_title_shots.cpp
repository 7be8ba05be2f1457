// The title page's acceptance pictures against the dev server, written to shots/title/: the
// page of a full title, of a title with neither poster nor backdrop, and the link picker with
// its category pills over the page. Built twice: offscreen (software) and under Xvfb (OpenGL,
// the pictures in a gl/ folder).
#include "features/title/presentation/link_picker_state.h"
#include "features/title/presentation/title_page_state.h"
#include "title_rig.h"
#include "ui_test_support.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace nivra::test;

namespace {

QString shotPath(const QString &name)
{
    return shotFile(QStringLiteral(NIVRA_SHOTS_DIR "/title"), name);
}

} // namespace

class TestTitleShots : public QObject
{
    Q_OBJECT

    std::unique_ptr<DefaultTitleRig> titles;

    Movie details(qint64 id) { return titles->details(id); }

    // The page of `id` opened with its record, shown once its first loads and pictures are in.
    std::unique_ptr<QmlScreen> page(qint64 id)
    {
        auto screen = std::make_unique<QmlScreen>(QStringLiteral("MovieDetailsPage"),
                                                  QVariantMap{{QStringLiteral("movie"), QVariant::fromValue(details(id))}});
        if (!screen->root())
            return screen;
        auto *state = screen->root()->property("pageState").value<TitlePageState *>();
        if (!QTest::qWaitForWindowExposed(screen->view())
            || !QTest::qWaitFor([state] { return state && !state->castLoading() && !state->commentsLoading() && !state->loadingDetails(); }))
            qWarning() << "the page did not settle";
        auto *poster = screen->find<QQuickItem>(QStringLiteral("titlePosterImage"));
        if (poster && poster->isVisible() && !QTest::qWaitFor([poster] { return poster->property("ready").toBool(); }, 5000))
            qWarning() << "the poster did not load";
        QTest::qWait(300); // the backdrop's picture and the first frame after it
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        initUiTests();
        titles = std::make_unique<DefaultTitleRig>();
        QVERIFY(titles->ready());
    }
    void cleanupTestCase()
    {
        titles.reset();
    }

    void fullTitle()
    {
        auto screen = page(1);
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("movie-full"))));
    }

    void titleWithoutPictures()
    {
        auto screen = page(12);
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *state = screen->root()->property("pageState").value<TitlePageState *>();
        QVERIFY(state->posterUrl().isEmpty() && state->backdropUrl().isEmpty());
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("movie-no-artwork"))));
    }

    void linkPickerWithPills()
    {
        auto screen = page(7);
        QVERIFY2(screen->root(), qPrintable(screen->errors()));
        auto *state = screen->root()->property("pageState").value<TitlePageState *>();
        state->openWatch();
        QObject *sheet = nullptr;
        QTRY_VERIFY((sheet = screen->root()->property("linkPicker").value<QObject *>()) != nullptr);
        auto *picker = sheet->property("pickerState").value<LinkPickerState *>();
        QVERIFY(picker);
        QTRY_VERIFY(!picker->loading());
        QVERIFY(picker->showCategories());
        picker->selectLink(1);
        QTest::qWait(400); // the sheet's entrance
        QVERIFY(screen->view()->grabWindow().save(shotPath(QStringLiteral("link-picker"))));
    }
};

QTEST_MAIN(TestTitleShots)
#include "test_title_shots.moc"
