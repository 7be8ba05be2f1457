#include "manage_slider_screen_state.h"

#include "data/api/api_service.h"
#include "features/social/domain/social_rows.h"
#include "features/social/presentation/social_list_models.h"
#include "presentation/kit/app_toast.h"

ManageSliderScreenState::ManageSliderScreenState(QObject *parent)
    : SocialListState(QString(), parent)
    , m_durationIndex(SocialRows::kDefaultSlideDuration)
    , m_slides(new SlideModel(this))
{
}

ManageSliderScreenState::~ManageSliderScreenState() = default;

void ManageSliderScreenState::started()
{
    QCoro::connect(loadSliders(), this, [] {});
}

QAbstractItemModel *ManageSliderScreenState::slides() const
{
    return m_slides;
}

void ManageSliderScreenState::itemsReplaced()
{
    QList<SocialRows::Slide> slides;
    slides.reserve(items().size());
    for (const QJsonObject &s : items())
        slides.append(SocialRows::slide(s));
    m_slides->setRows(std::move(slides));
}

QString ManageSliderScreenState::countText() const
{
    return SocialRows::slideCountText(items().size());
}

QStringList ManageSliderScreenState::durations() const
{
    return SocialRows::slideDurations();
}

void ManageSliderScreenState::setDurationIndex(int index)
{
    if (index < 0 || index >= SocialRows::slideDurations().size() || index == m_durationIndex)
        return;
    m_durationIndex = index;
    Q_EMIT durationChanged();
}

QCoro::Task<> ManageSliderScreenState::loadSliders()
{
    return loadFresh([](ApiService &api, qint64) { return api.getSliders(); });
}

void ManageSliderScreenState::reload()
{
    QCoro::connect(loadSliders(), this, [] {});
}

void ManageSliderScreenState::addSheetOpening()
{
    m_durationIndex = -1;
    setDurationIndex(SocialRows::kDefaultSlideDuration);
}

void ManageSliderScreenState::showComingSoon()
{
    if (AppToast *toast = screenContext().toast)
        toast->info(QStringLiteral("به زودی"));
}

QString ManageSliderScreenState::slideTitle(int index) const
{
    if (index < 0 || index >= items().size())
        return {};
    return SocialRows::slide(items().at(index)).title;
}
