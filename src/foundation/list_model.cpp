#include "list_model.h"

bool ListModelBase::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_loading && !m_atEnd;
}

void ListModelBase::fetchMore(const QModelIndex &parent)
{
    // Views ask again on every scroll step near the end; one page at a time.
    if (!canFetchMore(parent))
        return;
    fetchNextPage();
}

void ListModelBase::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void ListModelBase::setAtEnd(bool atEnd)
{
    if (atEnd == m_atEnd)
        return;
    m_atEnd = atEnd;
    Q_EMIT atEndChanged();
}
