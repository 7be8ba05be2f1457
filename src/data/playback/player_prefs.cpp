/*
 * Reads and writes three player settings through Preferences, holding volume and brightness to
 * their ranges in both directions. A number that is not finite counts as absent on reading and is
 * ignored on writing.
 */
#include "player_prefs.h"

#include "foundation/preferences.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {
const QString kVolume = QStringLiteral("player_volume");
const QString kBrightness = QStringLiteral("player_brightness");
const QString kMuted = QStringLiteral("player_muted");

std::optional<double> clamped(std::optional<double> v, double hi)
{
    // Must precede the clamp, which does not catch NaN; infinity is dropped too, not pulled to an
    // end.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return std::clamp(*v, 0.0, hi);
}
} // namespace

PlayerPrefs::PlayerPrefs(Preferences *prefs)
    : m_prefs(prefs)
{
}

std::optional<double> PlayerPrefs::volume() const
{
    return clamped(m_prefs->getDouble(kVolume), 100.0);
}

std::optional<double> PlayerPrefs::brightness() const
{
    return clamped(m_prefs->getDouble(kBrightness), 1.0);
}

std::optional<bool> PlayerPrefs::muted() const
{
    return m_prefs->getBool(kMuted);
}

void PlayerPrefs::setVolume(double volume)
{
    // Otherwise nothing is written, and an earlier stored volume stays.
    if (std::isfinite(volume))
        m_prefs->setDouble(kVolume, std::clamp(volume, 0.0, 100.0));
}

void PlayerPrefs::setBrightness(double brightness)
{
    if (std::isfinite(brightness))
        m_prefs->setDouble(kBrightness, std::clamp(brightness, 0.0, 1.0));
}

void PlayerPrefs::setMuted(bool muted)
{
    m_prefs->setBool(kMuted, muted);
}
