#pragma once

#include "presentation/shell/screen_state.h"
#include "foundation/load_generation.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <QCoroTask>

#include <optional>

class ApiService;
class NavigationProvider;

// The slider management screen (route "/manage-slider"): the advertisement slides the server
// lists. Only the list is real: the add, edit and delete sheets open, and confirming any of them
// closes it with "به زودی"; nothing is sent and nothing typed is kept.
class ManageSliderScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // One map a slide: title, description, imageUrl.
    Q_PROPERTY(QVariantList slides READ slides NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    // "<n> تبلیغ": the slides the screen holds, kept through a refresh or a failure.
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QStringList durations READ durations CONSTANT)
    // The add sheet's chosen duration; back to "۳۰ روز" at every opening.
    Q_PROPERTY(int durationIndex READ durationIndex WRITE setDurationIndex NOTIFY durationChanged)

public:
    explicit ManageSliderScreenState(QObject *parent = nullptr);

    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error.value_or(QString()); }
    [[nodiscard]] QVariantList slides() const;
    [[nodiscard]] int count() const { return int(m_sliders.size()); }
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
    Q_INVOKABLE void back();

    QCoro::Task<> loadSliders();

Q_SIGNALS:
    void changed();
    void durationChanged();
    void loadFinished();

protected:
    void started() override;

private:
    QPointer<ApiService> m_api;
    QPointer<NavigationProvider> m_nav;

    QList<QJsonObject> m_sliders;
    bool m_loading = true;
    std::optional<QString> m_error;
    int m_durationIndex;
    LoadGeneration m_loads;
};
