#pragma once

#include "cdrutils/array.h"
#include "cdrutils/string.h"

#include <cstdint>

namespace CDRUtils {

/// Writes the parameters of an object to a text file: all of them the first time, then only those that changed.
/// A derived logger says what the parameters are. Used by one thread at a time.
class BaseParamLogger {
public:
    /// The element count of a parameter that is no array.
    static constexpr int kSingleValue = -1;

    /// Tells apart objects of the same name.
    struct ObjectId {
        uint64_t id1 = 0;
        uint64_t id2 = 0;

        bool operator==(const ObjectId&) const = default;
    };

    BaseParamLogger() = default;
    BaseParamLogger(const BaseParamLogger&) = delete;
    BaseParamLogger& operator=(const BaseParamLogger&) = delete;

    // The main plug-in's logger answers these two, from the first two places of its table.

    /// The name and the element count (negative for a single value) of a parameter; false when it is not to be logged.
    virtual bool getParam(int index, CdrString& name, int& count) = 0;
    virtual void getValueText(int index, CdrString& text, int element) = 0;

    /// Appends the changes of one parameter group (`key`) of an object to the file, and says whether there were any.
    /// The first call for a group fixes which parameters are followed: those below `paramCount` that `getParam`
    /// accepts and that the comma-separated `exclusionList` (may be null) does not name. A parameter is written at
    /// most once per frame. When the file cannot be opened, the changes wait for the next call.
    bool logChanges(const char* filePath, const char* objectName, ObjectId id, int key, int paramCount, int frame,
                    const char* exclusionList);

    /// One followed parameter.
    struct PARAM {
        int32_t index = 0;
        int32_t frame = 0; ///< When `value` was written.
        CdrString name;
        CdrString value;
    };

    /// The snapshot of one parameter group of one object.
    struct Entry {
        CdrString objectName;
        ObjectId id;
        int32_t key = 0;
        CdrArray<PARAM> params;
    };

protected:
    /// Not virtual, so that the table holds only the two operations above; a logger is destroyed as what it is.
    ~BaseParamLogger();

private:
    class LogFile;

    bool readParam(int index, CdrString& name, CdrString& value);
    bool takeSnapshot(Entry& entry, int paramCount, int frame, const char* exclusionList);
    bool writeChanges(Entry& entry, LogFile& file, int frame);

    // The main plug-in constructs and destroys the logger, and lays out its own fields behind these, so the table
    // pointer, this array and the two records above keep their layout.
    CdrArray<Entry> entries_;
};

} // namespace CDRUtils
