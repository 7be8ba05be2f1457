#pragma once

#include <QString>
#include <QVariantMap>

// The texts of the downloads views: sizes, speeds, remaining times, percentages and the
// status lines of one row. Numbers the user reads are in Persian digits; units stay Latin.
namespace DownloadFormat {

// "0 B" at or below 0; "n B" below 1 KiB; else one decimal and KB, MB or GB (1024-based).
QString formatBytes(qint64 bytes);
// formatBytes in Persian digits.
QString formatBytesFa(qint64 bytes);
// "۵۹ ثانیه", "۲ دقیقه و ۵ ثانیه", "۱ ساعت و ۲ دقیقه" (seconds dropped past an hour); empty at 0
// or below.
QString formatEta(qint64 seconds);
// A progress fraction held to 0..1: a server that sends more than it announced must not draw
// an overfull bar or a percentage above a hundred. Not-a-number reads as 0.
double clampProgress(double fraction);
// "٪" and the clamped fraction as a whole percentage in Persian digits.
QString percentText(double fraction);

// Column readers: a missing or unreadable value counts as 0 or empty.
qint64 intOf(const QVariantMap &row, const char *column);
double realOf(const QVariantMap &row, const char *column);
QString textOf(const QVariantMap &row, const char *column);

// "downloaded از size", or the downloaded bytes alone when the size is unknown, or nothing.
QString sizeText(const QVariantMap &row);
// The size text of an episode tile: a completed row shows its file size alone.
QString tileSizeText(const QVariantMap &row);
// "<speed>/s" when the row reports a speed, else empty.
QString speedText(const QVariantMap &row);
// The failure line: "خطا در دانلود", then ": " and the first 50 characters of the error.
QString errorLine(const QVariantMap &row);

} // namespace DownloadFormat
