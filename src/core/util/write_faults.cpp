/*
 * Holds one process-wide byte budget for test write faults, where -1 means no budget.
 */
#include "util/write_faults.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<qint64> g_budget{-1};

} // namespace

namespace WriteFaults {

void setBudget(qint64 bytes)
{
    g_budget.store(bytes < 0 ? -1 : bytes);
}

qint64 budget()
{
    return g_budget.load();
}

qint64 take(qint64 size)
{
    qint64 left = g_budget.load(std::memory_order_relaxed);
    if (left < 0)
        return size;
    // With 10 bytes left, a 25-byte write is allowed 10 and leaves 0, and every later write is
    // allowed 0.
    const qint64 allowed = std::min(left, size);
    g_budget.store(left - allowed);
    return allowed;
}

} // namespace WriteFaults
