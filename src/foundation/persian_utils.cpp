#include "persian_utils.h"

namespace PersianUtils {

QString toFaDigits(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            c = QChar(ushort(0x06F0 + (u - '0')));
    }
    return out;
}

QString formatRemaining(qint64 minutes)
{
    return toFaDigits(QString::number(minutes)) + QStringLiteral(" دقیقه باقی\u200Cمانده");
}

QString formatRuntime(qint64 minutes)
{
    if (minutes < 1)
        return QStringLiteral("۰ دقیقه");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (hours == 0)
        return toFaDigits(QString::number(rest)) + QStringLiteral(" دقیقه");
    if (rest == 0)
        return toFaDigits(QString::number(hours)) + QStringLiteral(" ساعت");
    return toFaDigits(QString::number(hours)) + QStringLiteral(" ساعت و ") + toFaDigits(QString::number(rest))
        + QStringLiteral(" دقیقه");
}

} // namespace PersianUtils
