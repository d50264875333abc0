/*
 * Implements the list of nodes to run as a table without duplicates, which the factory creates and
 * DeleteThis frees.
 */
#include "tpsdk/calculation.h"

#include "maxsdk/tab.h"

namespace {

class CalculateList final : public TP_CalculateList, public MaxHeapOperators {
public:
    void Add(InOutNode* node) override
    {
        if (nodes_.Find(node) < 0)
            nodes_.Append(node);
    }

    void Calculate(DYN& dyn) override
    {
        // Goes by index and rereads the count, so nodes added during an Evaluate run in this pass
        // too.
        for (int index = 0; index < nodes_.Count(); ++index)
            nodes_[index]->Evaluate(dyn);
    }

    void Clear() override { nodes_.SetCount(0); }
    void DeleteThis() override { delete this; }

private:
    Tab<InOutNode*> nodes_;
};

} // namespace

TP_CalculateList* TP_CreateCalculateList()
{
    return new CalculateList;
}
