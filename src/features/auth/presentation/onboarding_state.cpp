/*
 * Tracks the introduction's current page without moving the pager itself: next() only requests a
 * page, and the stored index changes when setPage() reports where the pager settled. The button's
 * text follows that stored index.
 */
#include "onboarding_state.h"

#include <QVariantMap>

OnboardingState::OnboardingState(QObject *parent)
    : QObject(parent)
{
}

void OnboardingState::setPage(int page)
{
    // With three pages the index stays within 0 to 2: a reported 5 is stored as 2, a reported -1
    // as 0.
    page = std::clamp(page, 0, kPageCount - 1);
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

QString OnboardingState::buttonText() const
{
    return m_page >= kPageCount - 1 ? QStringLiteral("شروع کنید") : QStringLiteral("ادامه");
}

QVariantList OnboardingState::pages() const
{
    auto page = [](int glyph, const QString &title, const QString &text) {
        return QVariantMap{{QStringLiteral("glyph"), glyph}, {QStringLiteral("title"), title}, {QStringLiteral("text"), text}};
    };
    return {
        page(0xE45C, QStringLiteral("تماشای بدون مرز"), QStringLiteral("هزاران فیلم و سریال با کیفیت ۴K، هر زمان و هر کجا")),
        page(0xF139, QStringLiteral("هوش مصنوعی اختصاصی"), QStringLiteral("دستیار هوشمند ما بر اساس سلیقه شما پیشنهاد می‌دهد")),
        page(0xE605, QStringLiteral("تجربه‌ای لوکس"), QStringLiteral("طراحی مینیمال و حرفه‌ای، ساخته شده برای شما")),
    };
}

void OnboardingState::next()
{
    if (m_page >= kPageCount - 1) {
        Q_EMIT done();
        return;
    }
    Q_EMIT pageRequested(m_page + 1);
}

void OnboardingState::skip()
{
    Q_EMIT done();
}
