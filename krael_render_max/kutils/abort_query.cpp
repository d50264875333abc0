#include "kutils/abort_query.h"

#include <atomic>

namespace KUtils {
namespace {

constinit std::atomic<AbortQuery> abortQuery = nullptr;

} // namespace

void setAbortQuery(AbortQuery query)
{
    abortQuery = query;
}

bool isAbortRequested()
{
    const AbortQuery query = abortQuery.load(std::memory_order_relaxed);
    return query && query();
}

} // namespace KUtils
