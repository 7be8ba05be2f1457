/*
 * Loads the slide list from the server into one member and derives the screen's properties from it
 * on each read. Opening and reload() both run loadSliders(), which takes a ticket from m_loads,
 * awaits the answer and applies it only while that ticket is the newest. The chosen duration is
 * separate state with its own signal and is untouched by loads.
 */
#include "manage_slider_screen_state.h"

#include "data/api/api_service.h"
#include "features/social/domain/social_rows.h"
#include "features/social/domain/social_text.h"
#include "presentation/kit/app_toast.h"
#include "presentation/navigation/navigation_provider.h"

ManageSliderScreenState::ManageSliderScreenState(QObject *parent)
    : ScreenState(parent)
    , m_durationIndex(SocialRows::kDefaultSlideDuration)
{
    const ScreenContext &ctx = screenContext();
    m_api = ctx.api();
    m_nav = ctx.navigation();
}

void ManageSliderScreenState::started()
{
    QCoro::connect(loadSliders(), this, [] {});
}

QVariantList ManageSliderScreenState::slides() const
{
    QVariantList out;
    out.reserve(m_sliders.size());
    for (const QJsonObject &s : m_sliders) {
        const SocialRows::Slide card = SocialRows::slide(s);
        out.append(QVariantMap{{QStringLiteral("title"), card.title},
                               {QStringLiteral("description"), card.description},
                               {QStringLiteral("imageUrl"), card.imageUrl}});
    }
    return out;
}

QString ManageSliderScreenState::countText() const
{
    return SocialRows::slideCountText(m_sliders.size());
}

QStringList ManageSliderScreenState::durations() const
{
    return SocialRows::slideDurations();
}

// An index outside the list, or the one already chosen, is dropped without a signal.
void ManageSliderScreenState::setDurationIndex(int index)
{
    if (index < 0 || index >= SocialRows::slideDurations().size() || index == m_durationIndex)
        return;
    m_durationIndex = index;
    Q_EMIT durationChanged();
}

QCoro::Task<> ManageSliderScreenState::loadSliders()
{
    // The screen may be destroyed while the request is out; this guard is tested after the await,
    // before a member is touched.
    QPointer<ManageSliderScreenState> self(this);
    const LoadGeneration::Ticket ticket = m_loads.begin();
    m_loading = true;
    // The old error goes, but the slides stay, so count and countText hold their values during a
    // refresh.
    m_error.reset();
    Q_EMIT changed();
    if (!screenContext().userId() || !m_api) {
        m_loading = false;
        m_error = SocialText::notSignedIn();
        Q_EMIT changed();
        Q_EMIT loadFinished();
        co_return;
    }
    std::optional<QList<QJsonObject>> answer;
    QString failure;
    try {
        answer = co_await m_api->getSliders();
    } catch (const std::exception &e) {
        failure = SocialText::failureText(e);
    }
    if (!self)
        co_return;
    // When two loads overlap, the older answer is dropped and loading stays true until the newer
    // one ends.
    if (m_loads.isCurrent(ticket)) {
        if (answer)
            m_sliders = *answer;
        else
            m_error = failure;
        m_loading = false;
        Q_EMIT changed();
    }
    // Emitted for a stale load too, so it tells that a request ended, not that the list changed.
    Q_EMIT loadFinished();
}

void ManageSliderScreenState::reload()
{
    QCoro::connect(loadSliders(), this, [] {});
}

void ManageSliderScreenState::addSheetOpening()
{
    // Without the -1, the setter would return early when the default is already chosen, and
    // durationChanged would not reach the sheet.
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
    // The index comes from the view and may point past a list that a reload has shortened; the
    // title is then empty.
    if (index < 0 || index >= m_sliders.size())
        return {};
    return SocialRows::slide(m_sliders.at(index)).title;
}

void ManageSliderScreenState::back()
{
    if (m_nav)
        m_nav->pop();
}
