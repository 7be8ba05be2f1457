#pragma once

#include "features/social/presentation/social_list_state.h"

#include <QAbstractItemModel>
#include <QQmlEngine>
#include <QStringList>

class SlideModel;

// The slider management screen (route "/manage-slider"): the advertisement slides the server
// lists. Only the list is real: the add, edit and delete sheets open, and confirming any of them
// closes it with "به زودی"; nothing is sent and nothing typed is kept.
class ManageSliderScreenState : public SocialListState
{
    Q_OBJECT
    QML_ELEMENT

    // One row a slide (SlideModel's roles).
    Q_PROPERTY(QAbstractItemModel *slides READ slides CONSTANT)
    // "<n> تبلیغ": the slides the screen holds, kept through a refresh or a failure.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QStringList durations READ durations CONSTANT)
    // The add sheet's chosen duration; back to "۳۰ روز" at every opening.
    Q_PROPERTY(int durationIndex READ durationIndex WRITE setDurationIndex NOTIFY durationChanged)

public:
    explicit ManageSliderScreenState(QObject *parent = nullptr);
    ~ManageSliderScreenState() override;

    [[nodiscard]] QAbstractItemModel *slides() const;
    [[nodiscard]] SlideModel *slideModel() const { return m_slides; }
    [[nodiscard]] QString countText() const;
    [[nodiscard]] QStringList durations() const;
    [[nodiscard]] int durationIndex() const { return m_durationIndex; }
    void setDurationIndex(int index);

    // Pull-to-refresh.
    Q_INVOKABLE void reload();
    // The add sheet (also the edit button's) is opening.
    Q_INVOKABLE void addSheetOpening();
    // "تایید و ذخیره" or the delete sheet's "حذف": the sheet has closed.
    Q_INVOKABLE void showComingSoon();
    // The delete sheet's slide name.
    Q_INVOKABLE QString slideTitle(int index) const;

    QCoro::Task<> loadSliders();

Q_SIGNALS:
    void durationChanged();

protected:
    void started() override;
    void itemsReplaced() override;

private:
    int m_durationIndex;
    SlideModel *m_slides;
};
