#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace TestSupport {

/// Sets an environment variable for the length of the scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name)
    {
        if (const char* previous = std::getenv(name))
            previous_ = previous;
        set(value.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ~ScopedVariable() { set(previous_ ? previous_->c_str() : nullptr); }

private:
    void set(const char* value) const
    {
#ifdef _WIN32
        _putenv_s(name_, value ? value : "");
#else
        value ? setenv(name_, value, 1) : unsetenv(name_);
#endif
    }

    const char* name_;
    std::optional<std::string> previous_;
};

} // namespace TestSupport
