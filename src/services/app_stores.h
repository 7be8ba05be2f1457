/*
 * Holds the stores by unique_ptr and lends them as raw pointers through const getters. The
 * constructor fills the pointers and nothing resets them, so a lent pointer stays good until the
 * AppStores is destroyed. clearUserCaches empties stores in place, so pointers lent before it
 * still hold.
 */
#pragma once

#include <memory>

// Forward declarations keep the store headers out of each file that includes this one; a caller
// that uses a store includes that store's header itself.
class Clock;
class Preferences;
class LocalPositionStore;
class LocalWatchTracker;
class LocalLinkPreference;
class OfflineWatchStore;
class CwHiddenStore;
class CwBackdropStore;
class ReelEditStore;
class ReelWatchTimeStore;
class PlayerPrefs;
class ProfileStatsCache;
class ScreenCache;
class DailyPicks;
class SliderPaletteCache;

// The per-user memories and small caches of the app, one shared instance each, built on the
// app's preferences and clock. AppServices owns one; tests build their own.
class AppStores
{
public:
    AppStores(Preferences *prefs, Clock *clock);
    ~AppStores();
    // Deleting the copies also suppresses the moves, so the object stays at one address with its
    // stores.
    AppStores(const AppStores &) = delete;
    AppStores &operator=(const AppStores &) = delete;

    // Const covers the owner only: a const AppStores still lends stores that can be changed.
    [[nodiscard]] LocalPositionStore *positions() const { return m_positions.get(); }
    [[nodiscard]] LocalWatchTracker *watchTracker() const { return m_watchTracker.get(); }
    [[nodiscard]] LocalLinkPreference *linkPreference() const { return m_linkPreference.get(); }
    [[nodiscard]] OfflineWatchStore *offlineWatch() const { return m_offlineWatch.get(); }
    [[nodiscard]] CwHiddenStore *cwHidden() const { return m_cwHidden.get(); }
    [[nodiscard]] CwBackdropStore *cwBackdrops() const { return m_cwBackdrops.get(); }
    [[nodiscard]] ReelEditStore *reelEdits() const { return m_reelEdits.get(); }
    [[nodiscard]] ReelWatchTimeStore *reelWatchTime() const { return m_reelWatchTime.get(); }
    [[nodiscard]] PlayerPrefs *playerPrefs() const { return m_playerPrefs.get(); }
    [[nodiscard]] ProfileStatsCache *profileStats() const { return m_profileStats.get(); }
    [[nodiscard]] ScreenCache *screenCache() const { return m_screenCache.get(); }
    [[nodiscard]] DailyPicks *dailyPicks() const { return m_dailyPicks.get(); }
    [[nodiscard]] SliderPaletteCache *sliderPalette() const { return m_sliderPalette.get(); }

    // What sign-out drops: the cached screens and the profile counts of the user.
    void clearUserCaches();

private:
    // Built from top to bottom and destroyed in reverse, whatever order the constructor's list is
    // written in.
    std::unique_ptr<LocalPositionStore> m_positions;
    std::unique_ptr<LocalWatchTracker> m_watchTracker;
    std::unique_ptr<LocalLinkPreference> m_linkPreference;
    std::unique_ptr<OfflineWatchStore> m_offlineWatch;
    std::unique_ptr<CwHiddenStore> m_cwHidden;
    std::unique_ptr<CwBackdropStore> m_cwBackdrops;
    std::unique_ptr<ReelEditStore> m_reelEdits;
    std::unique_ptr<ReelWatchTimeStore> m_reelWatchTime;
    std::unique_ptr<PlayerPrefs> m_playerPrefs;
    std::unique_ptr<ProfileStatsCache> m_profileStats;
    std::unique_ptr<ScreenCache> m_screenCache;
    std::unique_ptr<DailyPicks> m_dailyPicks;
    std::unique_ptr<SliderPaletteCache> m_sliderPalette;
};
