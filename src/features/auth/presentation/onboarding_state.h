#pragma once

#include <QObject>
#include <QQmlEngine>

// The first-run introduction: three pages, a main button that moves on and finally
// finishes, and a skip control.
class OnboardingState : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY pageChanged)
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)

public:
    static constexpr int kPageCount = 3;

    explicit OnboardingState(QObject *parent = nullptr);

    [[nodiscard]] int page() const { return m_page; }
    // The pager reports each page it settles on (by swipe or by animation).
    void setPage(int page);
    [[nodiscard]] int pageCount() const { return kPageCount; }
    [[nodiscard]] QString buttonText() const;
    // Each page: glyph (design code point), title, text.
    [[nodiscard]] QVariantList pages() const;

    // The main button: the next page, or done on the last one.
    Q_INVOKABLE void next();
    // The skip control: done from any page.
    Q_INVOKABLE void skip();

Q_SIGNALS:
    void pageChanged();
    // The pager should move to `page` (animated).
    void pageRequested(int page);
    // Onboarding is finished or skipped; may come more than once.
    void done();

private:
    int m_page = 0;
};
