#pragma once

#include <QAbstractListModel>
#include <QList>

#include <utility>

// What every paged list the screens show has in common, apart from its rows: a loading flag
// and an end flag that QML binds to (a spinner, "no more"), and fetch-more that the views call
// as the user scrolls towards the end. Rows live in ListModel<Row> below.
class ListModelBase : public QAbstractListModel
{
    Q_OBJECT

    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool atEnd READ atEnd NOTIFY atEndChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    // True while a page is on its way.
    [[nodiscard]] bool loading() const { return m_loading; }
    // True once the source has no further page.
    [[nodiscard]] bool atEnd() const { return m_atEnd; }

    // Whether fetchMore() would ask for a page: never while one is loading or past the end.
    [[nodiscard]] bool canFetchMore(const QModelIndex &parent) const override;
    // Asks the subclass for the next page (fetchNextPage()) unless canFetchMore() says no.
    void fetchMore(const QModelIndex &parent) override;

Q_SIGNALS:
    // Emitted only when loading() really changed.
    void loadingChanged();
    // Emitted only when atEnd() really changed.
    void atEndChanged();

protected:
    // Starts loading the page after the rows held; sets loading while it runs, and atEnd when
    // the source said it was the last one.
    virtual void fetchNextPage() = 0;
    // Sets loading(); emits loadingChanged() only on a change.
    void setLoading(bool loading);
    // Sets atEnd(); emits atEndChanged() only on a change.
    void setAtEnd(bool atEnd);

private:
    bool m_loading = false;
    bool m_atEnd = false;
};

// A list model over rows of type Row. The subclass declares its roles (an enum starting at
// Qt::UserRole + 1), roleNames() with the lower-camel names QML uses, data(), and
// fetchNextPage(); it changes rows only through the helpers below, so views get the smallest
// signal for each change.
template<typename Row>
class ListModel : public ListModelBase
{
public:
    using ListModelBase::ListModelBase;

    // Rows held (none for a child index: the list is flat).
    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    // All rows, in view order.
    [[nodiscard]] const QList<Row> &rows() const { return m_rows; }
    // One row; `row` must be within rowCount().
    [[nodiscard]] const Row &rowAt(int row) const { return m_rows.at(row); }

protected:
    // Replaces the whole content (a first load, a reload): the one change that resets views.
    void replaceRows(QList<Row> rows)
    {
        replaceRows(std::move(rows), [] {});
    }
    // The same, with what the subclass keeps beside its rows replaced by `alongside` inside the
    // reset, where views read neither the old rows nor the new ones.
    template<typename Alongside>
    void replaceRows(QList<Row> rows, Alongside &&alongside)
    {
        beginResetModel();
        m_rows = std::move(rows);
        std::forward<Alongside>(alongside)();
        endResetModel();
    }
    // Adds a page at the end; views keep their place. An empty page changes nothing.
    void appendRows(QList<Row> page)
    {
        if (page.isEmpty())
            return;
        const int first = int(m_rows.size());
        beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
        m_rows.append(std::move(page));
        endInsertRows();
    }
    // Puts a row in at `row` (0..rowCount()); false outside that.
    bool insertRow(int row, Row value)
    {
        if (row < 0 || row > m_rows.size())
            return false;
        beginInsertRows(QModelIndex(), row, row);
        m_rows.insert(row, std::move(value));
        endInsertRows();
        return true;
    }
    // Takes one row out; false when `row` is outside the list.
    bool removeRow(int row)
    {
        if (row < 0 || row >= m_rows.size())
            return false;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        return true;
    }
    // Moves one row to another place; views move its delegate instead of making it again.
    // False when either place is outside the list.
    bool moveRow(int from, int to)
    {
        if (from < 0 || from >= m_rows.size() || to < 0 || to >= m_rows.size())
            return false;
        if (from == to)
            return true;
        // Qt counts the destination before the move: past the moved row when moving down.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        m_rows.move(from, to);
        endMoveRows();
        return true;
    }
    // Replaces one row and tells views which roles of it changed; false when `row` is outside
    // the list.
    bool setRow(int row, Row value, const QList<int> &roles)
    {
        if (row < 0 || row >= m_rows.size())
            return false;
        m_rows[row] = std::move(value);
        const QModelIndex at = index(row);
        Q_EMIT dataChanged(at, at, roles);
        return true;
    }

private:
    QList<Row> m_rows;
};
