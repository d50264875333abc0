/*
 * Shares one block of bytes among several references through a counted record. Copying and share()
 * add to the count, adopt() does not, and the destructor that brings it to zero frees everything.
 */
#include "kutils/shared_buffer.h"

#include "kutils/memory.h"

#include <new>

namespace KUtils {

SharedBuffer::SharedBuffer(std::size_t bytes)
{
    if (Record* room = allocElements<Record>(1)) {
        record_ = new (room) Record{vrealloc, vfree, nullptr, 1};
        // The data pointer starts null, so this first reallocation is what allocates the block.
        resize(bytes);
    }
}

SharedBuffer::SharedBuffer(const SharedBuffer& other) : record_(other.record_)
{
    if (record_)
        ++record_->references;
}

SharedBuffer SharedBuffer::share(Record* record)
{
    if (record)
        ++record->references;
    return adopt(record);
}

SharedBuffer::~SharedBuffer()
{
    if (record_ && --record_->references == 0) {
        record_->release(record_->data);
        // The record holds the release pointer, so it goes last.
        record_->release(record_);
    }
}

void* SharedBuffer::data() const
{
    return record_ ? record_->data : nullptr;
}

int SharedBuffer::referenceCount() const
{
    return record_ ? record_->references.load() : 0;
}

void SharedBuffer::resize(std::size_t bytes)
{
    if (void* resized = noteIfRefused(record_->reallocate(record_->data, bytes)))
        record_->data = resized;
    else
        *this = {};
}

} // namespace KUtils
