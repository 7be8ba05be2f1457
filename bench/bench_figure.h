#pragma once

#include <QList>
#include <QString>

#include <algorithm>

// One figure of a bench over its samples, printed as "median [min..max]".
struct Figure
{
    QList<double> samples;

    [[nodiscard]] double median() const
    {
        if (samples.isEmpty())
            return -1;
        QList<double> s = samples;
        std::sort(s.begin(), s.end());
        return s.size() % 2 ? s.at(s.size() / 2) : (s.at(s.size() / 2 - 1) + s.at(s.size() / 2)) / 2;
    }
    // "median unit [min..max]"; "no sample" when there is none.
    [[nodiscard]] QString text(const char *unit = "", int decimals = 1) const
    {
        if (samples.isEmpty())
            return QStringLiteral("no sample");
        const auto [lo, hi] = std::minmax_element(samples.cbegin(), samples.cend());
        const QString u = QLatin1String(unit);
        return QStringLiteral("%1%2 [%3..%4]")
            .arg(median(), 0, 'f', decimals)
            .arg(u.isEmpty() ? QString() : QLatin1Char(' ') + u)
            .arg(*lo, 0, 'f', decimals)
            .arg(*hi, 0, 'f', decimals);
    }
};
