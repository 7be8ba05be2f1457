// The list model base under QAbstractItemModelTester from the first, empty moment on: pages
// appended, the whole content replaced, one row changed, fetch-more refused while a page loads
// and past the end, and the two flags signalling only real changes.
#include "foundation/list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

struct Item
{
    QString title;
    int votes = 0;
};

// The smallest real subclass: two roles, and pages handed in by the test as if a server had
// answered the request fetchNextPage() started.
class Items final : public ListModel<Item>
{
    Q_OBJECT

public:
    enum Role { TitleRole = Qt::UserRole + 1, VotesRole };

    using ListModel::ListModel;
    using ListModel::setAtEnd;
    using ListModel::setLoading;
    using ListModel::setRow;

    int pagesAsked = 0;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const Item &item = rowAt(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return item.title;
        case VotesRole:
            return item.votes;
        default:
            return {};
        }
    }
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override
    {
        return {{TitleRole, "title"}, {VotesRole, "votes"}};
    }

    // The answer to the page asked for: its rows, and whether it was the last.
    void deliver(const QList<Item> &page, bool last)
    {
        appendRows(page);
        setAtEnd(last);
        setLoading(false);
    }
    void reload(const QList<Item> &rows) { replaceRows(rows); }

protected:
    void fetchNextPage() override
    {
        ++pagesAsked;
        setLoading(true);
    }
};

QList<Item> items(const QStringList &titles)
{
    QList<Item> out;
    for (const QString &t : titles)
        out.append({t, 0});
    return out;
}

QStringList titles(const Items &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row).data(Items::TitleRole).toString());
    return out;
}

} // namespace

class TestListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesReplaceAndRowChangesUnderTheTester()
    {
        Items model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The tester asks for more on its first pass, as a view would: the first page.
        QCOMPARE(model.pagesAsked, 1);
        QVERIFY(model.loading());
        QCOMPARE(model.rowCount(), 0);

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.deliver(items({"a", "b", "c"}), false);
        QCOMPARE(titles(model), QStringList({"a", "b", "c"}));
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);

        // The view scrolls on: the second page, then the last.
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        QCOMPARE(model.pagesAsked, 2);
        model.deliver(items({"d", "e"}), true);
        QCOMPARE(titles(model), QStringList({"a", "b", "c", "d", "e"}));
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.at(1).at(1).toInt(), 3);
        QCOMPARE(inserted.at(1).at(2).toInt(), 4);
        // An empty page adds nothing and signals nothing.
        model.deliver({}, true);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(reset.size(), 0);

        // One row changes: only that row, only the roles named.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setRow(1, {QStringLiteral("b"), 7}, {Items::VotesRole}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>({Items::VotesRole}));
        QCOMPARE(model.index(1).data(Items::VotesRole).toInt(), 7);
        // A row outside the list is refused without a signal.
        QVERIFY(!model.setRow(5, {QStringLiteral("x"), 1}, {Items::TitleRole}));
        QVERIFY(!model.setRow(-1, {QStringLiteral("x"), 1}, {Items::TitleRole}));
        QCOMPARE(changed.size(), 1);

        // A reload replaces everything: one reset, no inserts.
        model.reload(items({"x", "y"}));
        QCOMPARE(reset.size(), 1);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(titles(model), QStringList({"x", "y"}));
        model.reload({});
        QCOMPARE(reset.size(), 2);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.rows().size(), 0);
    }

    void roleNamesAreTheSubclasses()
    {
        Items model;
        const auto names = model.roleNames();
        QCOMPARE(names.value(Items::TitleRole), QByteArray("title"));
        QCOMPARE(names.value(Items::VotesRole), QByteArray("votes"));
        QCOMPARE(int(Items::TitleRole), Qt::UserRole + 1);
    }

    void fetchMoreIsRefusedWhileLoadingAndAtTheEnd()
    {
        Items model;
        QVERIFY(model.canFetchMore({}));
        // A child index never has more: the list is flat.
        model.deliver(items({"a"}), false);
        QVERIFY(!model.canFetchMore(model.index(0)));
        model.fetchMore(model.index(0));
        QCOMPARE(model.pagesAsked, 0);

        model.fetchMore({});
        QCOMPARE(model.pagesAsked, 1);
        QVERIFY(model.loading());
        QVERIFY(!model.canFetchMore({}));
        model.fetchMore({});
        model.fetchMore({});
        QCOMPARE(model.pagesAsked, 1);

        model.deliver(items({"b"}), true);
        QVERIFY(model.atEnd());
        QVERIFY(!model.loading());
        QVERIFY(!model.canFetchMore({}));
        model.fetchMore({});
        QCOMPARE(model.pagesAsked, 1);

        // Past the end until the subclass says otherwise (a reload from the top).
        model.setAtEnd(false);
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        QCOMPARE(model.pagesAsked, 2);
    }

    void flagsSignalOnlyChanges()
    {
        Items model;
        QSignalSpy loading(&model, &ListModelBase::loadingChanged);
        QSignalSpy atEnd(&model, &ListModelBase::atEndChanged);
        model.setLoading(false);
        model.setAtEnd(false);
        QCOMPARE(loading.size(), 0);
        QCOMPARE(atEnd.size(), 0);

        model.setLoading(true);
        model.setLoading(true);
        QCOMPARE(loading.size(), 1);
        model.setLoading(false);
        QCOMPARE(loading.size(), 2);

        model.setAtEnd(true);
        model.setAtEnd(true);
        QCOMPARE(atEnd.size(), 1);
        model.setAtEnd(false);
        QCOMPARE(atEnd.size(), 2);

        // The same through the properties QML reads.
        QCOMPARE(model.property("loading").toBool(), false);
        model.setLoading(true);
        QCOMPARE(model.property("loading").toBool(), true);
        QCOMPARE(model.property("atEnd").toBool(), false);
    }
};

QTEST_GUILESS_MAIN(TestListModel)
#include "test_list_model.moc"
