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

namespace PersianUtils {

namespace {

bool isIsolateMark(char16_t u)
{
    return u >= 0x2066 && u <= 0x2069;
}

QString withoutIsolates(QString text)
{
    text.removeIf([](QChar c) { return isIsolateMark(c.unicode()); });
    return text;
}

bool hasArabicScriptLetter(QStringView text)
{
    for (QChar c : text) {
        const QChar::Direction d = c.direction();
        if ((d == QChar::DirR || d == QChar::DirAL) && c.isLetter())
            return true;
    }
    return false;
}

} // namespace

bool hasLeftToRightLetter(QStringView text)
{
    for (QChar c : text) {
        if (c.direction() == QChar::DirL && c.isLetter())
            return true;
    }
    return false;
}

bool startsLeftToRight(QStringView text)
{
    int isolates = 0;
    for (QChar c : text) {
        switch (c.direction()) {
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
            ++isolates;
            break;
        case QChar::DirPDI:
            if (isolates > 0)
                --isolates;
            break;
        case QChar::DirL:
            if (isolates == 0)
                return true;
            break;
        case QChar::DirR:
        case QChar::DirAL:
            if (isolates == 0)
                return false;
            break;
        default:
            break;
        }
    }
    return false;
}

QString sentence(const QString &pattern, const QStringList &names)
{
    bool mark = false;
    for (const QString &name : names)
        mark = mark || hasLeftToRightLetter(name);
    // One pass over the pattern, so a name holding "%2" is never filled in itself.
    QString out;
    out.reserve(pattern.size() + 16 * int(names.size()));
    if (mark)
        out += kRightToLeftMark;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const int n = pattern.at(i + 1).digitValue();
            if (n >= 1 && n <= names.size()) {
                const QString &name = names.at(n - 1);
                if (mark)
                    out += kFirstStrongIsolate + withoutIsolates(name) + kPopDirectionalIsolate;
                else
                    out += name;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString nameLine(const QString &name)
{
    return sentence(QStringLiteral("%1"), {name});
}

QString persianParagraph(const QString &text)
{
    if (startsLeftToRight(text) && hasArabicScriptLetter(text))
        return kRightToLeftMark + text;
    return text;
}

QString withDirectionMark(const QString &line)
{
    return (startsLeftToRight(line) ? kLeftToRightMark : kRightToLeftMark) + line;
}

QString withoutDirectionMarks(QString text)
{
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == kLeftToRightMark.unicode() || u == kRightToLeftMark.unicode() || isIsolateMark(u);
    });
    return text;
}

} // namespace PersianUtils
