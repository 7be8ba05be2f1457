#pragma once

#include <optional>

class Preferences;

// Volume (0..100), brightness (0..1) and mute of the players, shared by the title player and
// the watch-party player ("player_volume", "player_brightness", "player_muted").
class PlayerPrefs
{
public:
    explicit PlayerPrefs(Preferences *prefs);

    // None when nothing (or a value of another type) is stored; stored values are clamped.
    [[nodiscard]] std::optional<double> volume() const;
    [[nodiscard]] std::optional<double> brightness() const;
    [[nodiscard]] std::optional<bool> muted() const;

    void setVolume(double volume);
    void setBrightness(double brightness);
    void setMuted(bool muted);

private:
    Preferences *m_prefs;
};
