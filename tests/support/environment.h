/*
 * Changes one environment variable of the whole process and puts the earlier state back on
 * destruction, so nested scopes for one name must end in reverse order.
 */
#pragma once

#include "tests/support/system.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace TestSupport {

/// Sets an environment variable for the length of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        // Copied before the change, which may invalidate the pointer from getenv.
        if (const char* previous = std::getenv(name))
            previous_ = previous;
        setVariable(name, value.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ~ScopedVariable() { setVariable(name_, previous_ ? previous_->c_str() : nullptr); }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

} // namespace TestSupport
