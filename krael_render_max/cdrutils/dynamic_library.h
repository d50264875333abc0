#pragma once

namespace CDRUtils {

/// A library loaded at run time, and unloaded when the object goes.
class DynamicLibrary {
public:
    constexpr DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    ~DynamicLibrary() { unload(); }

    /// Loads the library at `utf8Path`. A bare file name is looked for where the system looks, except in the
    /// current directory, which anybody may have written to. Fails when a library is already held.
    bool load(const char* utf8Path);
    void unload();
    bool isLoaded() const { return module_ != nullptr; }

    /// The address of an export; null when it is missing or nothing is loaded.
    void* getProc(const char* name) const;

    /// Points `entry` at the export called `name`, and tells whether there is one.
    template <class Function>
    bool bind(Function*& entry, const char* name) const
    {
        entry = reinterpret_cast<Function*>(getProc(name));
        return entry != nullptr;
    }

private:
    void* module_ = nullptr;
};

} // namespace CDRUtils
