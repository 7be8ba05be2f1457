/*
 * Creates every store in one initializer list, passing the shared preferences and clock to the
 * constructors that take them, and empties two caches on request.
 */
#include "app_stores.h"

#include "data/stores/cw_backdrop_store.h"
#include "data/stores/cw_hidden_store.h"
#include "data/stores/local_watch_stores.h"
#include "data/stores/offline_watch_store.h"
#include "data/stores/screen_cache.h"
#include "data/stores/daily_picks.h"
#include "data/stores/slider_palette_cache.h"
#include "data/playback/player_prefs.h"
#include "data/stores/profile_stats_cache.h"
#include "features/reels/domain/reel_stores.h"

// The two pointers are handed on and not owned; ScreenCache is the one store that takes neither.
AppStores::AppStores(Preferences *prefs, Clock *clock)
    : m_positions(std::make_unique<LocalPositionStore>(prefs, clock))
    , m_watchTracker(std::make_unique<LocalWatchTracker>(prefs, clock))
    , m_linkPreference(std::make_unique<LocalLinkPreference>(prefs))
    , m_offlineWatch(std::make_unique<OfflineWatchStore>(prefs, clock))
    , m_cwHidden(std::make_unique<CwHiddenStore>(prefs))
    , m_cwBackdrops(std::make_unique<CwBackdropStore>(prefs, clock))
    , m_reelEdits(std::make_unique<ReelEditStore>(prefs))
    , m_reelWatchTime(std::make_unique<ReelWatchTimeStore>(prefs))
    , m_playerPrefs(std::make_unique<PlayerPrefs>(prefs))
    , m_profileStats(std::make_unique<ProfileStatsCache>(clock))
    , m_screenCache(std::make_unique<ScreenCache>())
    , m_dailyPicks(std::make_unique<DailyPicks>(prefs, clock))
    , m_sliderPalette(std::make_unique<SliderPaletteCache>(clock))
{
}

// Defaulted where the store headers are included: unique_ptr needs complete types to delete, and
// the class header only forward-declares them.
AppStores::~AppStores() = default;

void AppStores::clearUserCaches()
{
    m_screenCache->clear();
    m_profileStats->clear();
}
