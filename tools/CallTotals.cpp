/*
 * Merges totals counted apart into one and empties them for reuse.
 */
#include "tools/CallTotals.h"

namespace tellaro::logtool {

void CallTotals::AddAll(const CallTotals& other)
{
    // The default dates of an empty `other` could otherwise replace the real first or last.
    if (other.m_calls == 0)
        return;
    if (__builtin_add_overflow(m_total, other.m_total, &m_total))
        throw Error("The costs add up to more than this tool can count");
    if (m_calls == 0 || other.m_first < m_first)
        m_first = other.m_first;
    if (m_calls == 0 || other.m_last > m_last)
        m_last = other.m_last;
    // Raised only after the dates, whose checks need the count before merging.
    m_calls += other.m_calls;
    m_months.AddAll(other.m_months);
}

void CallTotals::Clear()
{
    m_calls = 0;
    m_total = 0;
    m_first = {};
    m_last = {};
    m_months.Clear();
}

} // namespace tellaro::logtool
