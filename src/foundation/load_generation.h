#pragma once

#include <QtGlobal>

// Lets only the newest of several overlapping loads apply its answer. A load takes a ticket
// when it starts; when its answer comes, it applies it only while its ticket is still the
// newest one given out. A pull-to-refresh that starts while two silent reloads are still
// waiting on the server therefore wins, whichever of them answers last.
class LoadGeneration
{
public:
    using Ticket = quint64;

    // A new ticket; every ticket given out before it is stale from now on.
    [[nodiscard]] Ticket begin() { return ++m_current; }
    [[nodiscard]] bool isCurrent(Ticket ticket) const { return ticket == m_current; }
    // Makes every ticket given out so far stale without starting a load (a sign-out).
    void invalidate() { ++m_current; }

private:
    Ticket m_current = 0;
};
