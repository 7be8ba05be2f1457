#pragma once

#include <QString>

// Persian digits and durations for display.
namespace PersianUtils {

// Every digit 0-9 written as the Persian digit of the same value; all else unchanged.
QString toFaDigits(const QString &text);
// "<minutes> دقیقه باقی‌مانده" in Persian digits.
QString formatRemaining(qint64 minutes);
// A running time: "۴۵ دقیقه", "۲ ساعت", "۲ ساعت و ۱۵ دقیقه"; below 1 minute "۰ دقیقه".
QString formatRuntime(qint64 minutes);

} // namespace PersianUtils
