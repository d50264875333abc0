// The three ways in which a parameter block's values are copied: for undo, into a clone, and to and from a file.
#include "maxsdk/chunk_io.h"
#include "maxsdk/hold.h"
#include "maxsdk/param_block.h"
#include "maxsdk/remap_dir.h"

namespace {

/// A parameter is a chunk with its id, which holds one chunk for each element.
constexpr ChunkID kElementChunk = 1;

struct NumberRecord {
    TimeValue time;
    int32_t i;
    float f;
    Point3 p;
};

/// Followed by the keys and the text.
struct ElementRecord {
    NumberRecord value;
    int32_t refId;
    int32_t keyCount;
    int32_t textLength;
};

} // namespace

class IParamBlock2::UndoRecord final : public RestoreObj {
public:
    UndoRecord(IParamBlock2& block, ParamID id) : block_(block), id_(id), other_(current()) {}

    void Restore(bool) override { Redo(); }

    void Redo() override
    {
        other_.swap(current());
        block_.notifyChanged();
    }

private:
    std::vector<Element>& current() const { return block_.values_[block_.desc_.IDtoIndex(id_)]; }

    IParamBlock2& block_;
    ParamID id_;
    std::vector<Element> other_;
};

void IParamBlock2::hold(ParamID id)
{
    const ParamType type = desc_.GetParamDefByIndex(desc_.IDtoIndex(id)).type;
    if (!GetHold().Holding() || type == ParamType::Node || type == ParamType::Texmap || type == ParamType::Reference)
        return;
    held_ = true;
    GetHold().Put(new UndoRecord(*this, id));
}

ReferenceTarget* IParamBlock2::Clone(RemapDir& remap)
{
    IParamBlock2* copy = CreateParameterBlock2(&desc_, nullptr);
    if (!copy)
        return nullptr;

    copy->values_ = values_;
    copy->references_.SetCount(references_.Count());
    for (int index = 0; index < copy->references_.Count(); ++index) {
        ReferenceTarget* const cloned = remap.FindMapping(references_[index]);
        copy->ReplaceReference(index, cloned ? cloned : references_[index]);
    }
    BaseClone(this, copy, remap);
    return copy;
}

IOResult IParamBlock2::Save(ISave* file)
{
    for (int index = 0; index < desc_.Count(); ++index) {
        file->BeginChunk(ChunkID(desc_.GetParamDefByIndex(index).id));
        for (const auto& [value, keys, reference] : values_[index]) {
            const ElementRecord record{{0, value.i, value.f, value.p},
                                       reference < 0 ? -1 : file->GetRefID(references_[reference]),
                                       int32_t(keys.size()),
                                       value.s.Length()};
            file->BeginChunk(kElementChunk);
            file->Write(&record, sizeof record);
            for (const Key& key : keys) {
                const NumberRecord keyRecord{key.time, key.value.i, key.value.f, key.value.p};
                file->Write(&keyRecord, sizeof keyRecord);
            }
            file->Write(value.s.data(), record.textLength);
            file->EndChunk();
        }
        file->EndChunk();
    }
    return file->Write(nullptr, 0); // A failed write fails all later ones.
}

IOResult IParamBlock2::Load(ILoad* file)
{
    IOResult result;
    while ((result = file->OpenChunk()) == IOResult::Ok) {
        const ParamID id = ParamID(file->CurChunkID());
        if (const int index = desc_.IDtoIndex(id); index >= 0) {
            for (const Element& element : values_[index])
                ReplaceReference(element.reference, nullptr);
            values_[index].clear();
            for (; file->OpenChunk() == IOResult::Ok; file->CloseChunk()) {
                if (!loadElement(file, id))
                    return IOResult::Error;
            }
            notifyChanged();
        }
        file->CloseChunk();
    }
    return result == IOResult::End ? IOResult::Ok : result;
}

bool IParamBlock2::loadElement(ILoad* file, ParamID id)
{
    const auto valueOf = [](const NumberRecord& record) { return PB2Value{record.i, record.f, record.p}; };
    ElementRecord record;
    if (file->Read(&record, sizeof record) != IOResult::Ok)
        return false;

    Element& element = values_[desc_.IDtoIndex(id)].emplace_back(Element{valueOf(record.value), {}});
    for (NumberRecord key; std::ssize(element.keys) < record.keyCount;
         element.keys.push_back({key.time, valueOf(key)})) {
        if (file->Read(&key, sizeof key) != IOResult::Ok)
            return false;
    }
    for (char character; element.value.s.Length() < record.textLength; element.value.s += character) {
        if (file->Read(&character, 1) != IOResult::Ok)
            return false;
    }

    if (record.refId >= 0 && references_.Append(nullptr)) {
        element.reference = references_.Count() - 1;
        file->RecordBackpatch(record.refId, this, element.reference,
                              [](void* block, int index, ReferenceTarget* target) {
                                  static_cast<IParamBlock2*>(block)->ReplaceReference(index, target);
                              });
    }
    return true;
}
