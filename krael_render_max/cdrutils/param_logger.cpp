/*
 * Keeps a snapshot of parameter texts per object name, id and key, and appends to a text file what
 * differs from it. logChanges() looks for the snapshot: a known group goes to writeChanges(),
 * which reads its parameters again, while a new one is filled by takeSnapshot() and written whole.
 * Both read through readParam(), which turns the derived logger's answers into one comparable
 * text.
 */
#include "cdrutils/param_logger.h"

#include "cdrutils/array.h"
#include "cdrutils/tokenizer.h"
#include "kutils/file.h"

namespace CDRUtils {

/// The lines of one call. The file is opened, and given its header, only when there is something to write.
class BaseParamLogger::LogFile {
public:
    LogFile(const char* path, const char* objectName, int frame) : path_(path), objectName_(objectName), frame_(frame)
    {}

    bool open()
    {
        // One LogFile serves one logChanges() call, so its header appears once however many lines
        // follow.
        if (!file_) {
            file_.reset(KUtils::fopenUtf8(path_, "a"));
            if (!file_)
                return false;
            std::fprintf(file_.get(), "_____________________F%d\n%s\n", frame_, objectName_);
        }
        return true;
    }

    /// True only when the line has left our buffers, so that the snapshot never runs ahead of the file.
    bool write(const CdrString& name, const CdrString& value)
    {
        return open() && std::fprintf(file_.get(), "%s=%s\n", name.ptr(), value.ptr()) >= 0 &&
               std::fflush(file_.get()) == 0;
    }

private:
    const char* path_;
    const char* objectName_;
    int frame_;
    KUtils::FilePtr file_;
};

namespace {

bool isExcluded(const CdrString& name, const char* exclusionList)
{
    CdrTokenizer tokenizer(exclusionList);
    for (CdrString token; tokenizer.nextToken(token, ",");) {
        if (token == name)
            return true;
    }
    return false;
}

} // namespace

BaseParamLogger::~BaseParamLogger() = default;

bool BaseParamLogger::logChanges(const char* filePath, const char* objectName, ObjectId id, int key, int paramCount,
                                 int frame, const char* exclusionList)
{
    LogFile file(filePath, objectName, frame);
    for (Entry& entry : entries_) {
        if (entry.key == key && entry.id == id && entry.objectName == objectName)
            return writeChanges(entry, file, frame);
    }

    Entry entry;
    if (!entry.objectName.assign(objectName) || !takeSnapshot(entry, paramCount, frame, exclusionList) || !file.open())
        return false;
    // The entry is stored only after every line is written: a failure here makes the next call
    // start the group afresh.
    for (const PARAM& param : entry.params) {
        if (!file.write(param.name, param.value))
            return false;
    }
    entry.id = id;
    entry.key = key;
    // Taken before the move. A group without parameters is stored too, but reports false.
    const bool added = !entry.params.empty();
    return entries_.append(std::move(entry)) && added;
}

bool BaseParamLogger::readParam(int index, CdrString& name, CdrString& value)
{
    int count = kSingleValue;
    if (!getParam(index, name, count))
        return false;
    if (count < 0) {
        getValueText(index, value, 0);
        return true;
    }
    // Three elements "1", "2" and "3" become "3 -> 1,2,3,", and an empty array "0 -> ".
    value.format("%d -> ", count);
    for (int element = 0; element < count; ++element) {
        CdrString text;
        getValueText(index, text, element);
        value.append(text);
        value.appendChar(',');
    }
    return true;
}

bool BaseParamLogger::takeSnapshot(Entry& entry, int paramCount, int frame, const char* exclusionList)
{
    for (int index = 0; index < paramCount; ++index) {
        // Keeps the index, since skipped parameters leave gaps: with 1 excluded from 0 to 2,
        // params holds 0 and 2.
        PARAM param = {index, frame, {}, {}};
        if (!readParam(index, param.name, param.value) || isExcluded(param.name, exclusionList))
            continue;
        if (!entry.params.append(std::move(param)))
            return false;
    }
    return true;
}

bool BaseParamLogger::writeChanges(Entry& entry, LogFile& file, int frame)
{
    bool written = false;
    for (PARAM& param : entry.params) {
        CdrString name, value;
        // A second change within the frame stays pending, as the snapshot keeps the older text
        // until a call with another frame.
        if (param.frame == frame || !readParam(param.index, name, value) || value == param.value)
            continue;
        // This parameter and those after it keep their old values, so a later call finds them
        // changed still.
        if (!file.write(param.name, value))
            break;
        param.value = std::move(value);
        param.frame = frame;
        written = true;
    }
    return written;
}

} // namespace CDRUtils
