#pragma once

#include "cdrutils/parallel.h"
#include "kutils/thread_manager.h"

#include <memory>

namespace TestSupport {

/// A real thread pool that is the global one for the length of the scope.
class ScopedThreadPool {
public:
    ScopedThreadPool() { CDRUtils::setGlobalThreadManager(manager_.get()); }
    ~ScopedThreadPool() { CDRUtils::releaseGlobalThreadManager(); }

    KUtils::ThreadManager& manager() const { return *manager_; }

private:
    std::unique_ptr<KUtils::ThreadManager> manager_{KUtils::createWinThreadManager()};
};

} // namespace TestSupport
