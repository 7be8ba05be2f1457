/*
 * Reads loosely typed columns from download rows and turns them into display text. The size and
 * speed lines take numbers through intOf and pass them to formatBytesFa, which only swaps the
 * digits of formatBytes. Percentages go through clampProgress first, so odd fractions never reach
 * the text.
 */
#include "download_format.h"

#include "foundation/json_read.h"
#include "foundation/persian_utils.h"

#include <cmath>

namespace DownloadFormat {

namespace {
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kGiB = 1024LL * 1024 * 1024;
constexpr int kErrorChars = 50;

} // namespace

QString formatBytes(qint64 bytes)
{
    // Each test relies on the ones before it, so the order must stay ascending: 1536 passes the
    // byte test and becomes "1.5 KB".
    if (bytes <= 0)
        return QStringLiteral("0 B");
    if (bytes < kKiB)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < kMiB)
        return QString::number(double(bytes) / kKiB, 'f', 1) + QStringLiteral(" KB");
    if (bytes < kGiB)
        return QString::number(double(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / kGiB, 'f', 1) + QStringLiteral(" GB");
}

QString formatBytesFa(qint64 bytes)
{
    return PersianUtils::toFaDigits(formatBytes(bytes));
}

QString formatEta(qint64 s)
{
    if (s <= 0)
        return {};
    if (s < 60)
        return PersianUtils::faNumber(s) + QStringLiteral(" ثانیه");
    if (s < 3600) {
        QString text = PersianUtils::faNumber(s / 60) + QStringLiteral(" دقیقه");
        if (s % 60 > 0)
            text += QStringLiteral(" و ") + PersianUtils::faNumber(s % 60) + QStringLiteral(" ثانیه");
        return text;
    }
    // 3725 s gives 1 hour and 2 minutes; exactly 3600 s still shows its 0 minutes.
    return PersianUtils::faNumber(s / 3600) + QStringLiteral(" ساعت و ") + PersianUtils::faNumber((s % 3600) / 60) + QStringLiteral(" دقیقه");
}

double clampProgress(double fraction)
{
    // Not-a-number fails every comparison and would slip through both range tests, hence the
    // finite check first. Infinity also becomes 0, not 1.
    if (!std::isfinite(fraction) || fraction < 0)
        return 0;
    return fraction > 1 ? 1 : fraction;
}

QString percentText(double fraction)
{
    // Rounds to the nearest whole number, so 0.996 already reads as 100.
    return QStringLiteral("٪") + PersianUtils::faNumber(qRound64(clampProgress(fraction) * 100));
}

qint64 intOf(const QVariantMap &row, const char *column)
{
    bool ok = false;
    const QVariant v = row.value(QLatin1String(column));
    const qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // Reached when the value does not convert to an integer directly, such as the text "12.7",
    // which is read as a real and cut to 12.
    const double d = v.toDouble(&ok);
    return ok ? JsonRead::integerFrom(d, JsonRead::Fraction::Truncate).value_or(0) : 0;
}

double realOf(const QVariantMap &row, const char *column)
{
    bool ok = false;
    const double d = row.value(QLatin1String(column)).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString textOf(const QVariantMap &row, const char *column)
{
    return row.value(QLatin1String(column)).toString();
}

QString sizeText(const QVariantMap &row)
{
    const qint64 size = intOf(row, "file_size");
    const qint64 done = intOf(row, "downloaded_bytes");
    if (size > 0)
        return formatBytesFa(done) + QStringLiteral(" از ") + formatBytesFa(size);
    return done > 0 ? formatBytesFa(done) : QString();
}

QString tileSizeText(const QVariantMap &row)
{
    // Other states fall through to sizeText, which shows the progress in bytes as well.
    if (textOf(row, "status") == QLatin1String("completed")) {
        const qint64 size = intOf(row, "file_size");
        return size > 0 ? formatBytesFa(size) : QString();
    }
    return sizeText(row);
}

QString speedText(const QVariantMap &row)
{
    const qint64 bps = intOf(row, "speed_bps");
    return bps > 0 ? formatBytesFa(bps) + QStringLiteral("/s") : QString();
}

QString errorLine(const QVariantMap &row)
{
    const QString error = textOf(row, "error");
    QString line = QStringLiteral("خطا در دانلود");
    if (!error.isEmpty())
        line += QStringLiteral(": ") + error.left(kErrorChars);
    return line;
}

} // namespace DownloadFormat
