#pragma once

#include "features/downloads/domain/download_groups.h"
#include "foundation/list_model.h"

#include <QQmlEngine>
#include <QVariantMap>

// One card of the downloads list as the view reads it: the group and every text the card,
// its status block and its episode panel show, worked out in C++.
struct DownloadCardRow
{
    DownloadGroup group;
    bool expanded = false;
    QVariantMap card;
};

// The cards of one column of the downloads list. A reload that keeps the same cards in the
// same order changes only the cards whose content changed (one running download repaints one
// card); any other change replaces the list.
class DownloadGroupsModel : public ListModel<DownloadCardRow>
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by DownloadsScreenState")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // the group key
        TitleRole,                  // the title, or the series name, as a right-to-left line
        PosterUrlRole,
        BackdropUrlRole,
        IsSeriesRole,
        ExpandedRole, // the series card's episode panel is open in this tab
        CardRow,      // the texts of the card (see DownloadsScreenState::cardOf)
    };
    Q_ENUM(Role)

    using ListModel::ListModel;

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Shows `rows`: in place when the keys and their order are unchanged, else by a reset.
    void update(QList<DownloadCardRow> rows);
    // Resets counted since creation (benchmarks and tests check that progress does not reset).
    [[nodiscard]] int resetCount() const { return m_resets; }
    // The row of a group key, or -1.
    [[nodiscard]] int indexOfKey(const QString &key) const;

protected:
    void fetchNextPage() override {}

private:
    int m_resets = 0;
};
