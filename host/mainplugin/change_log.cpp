#include "host/mainplugin/change_log.h"

namespace MainPlugin {
namespace {

constexpr int kNodeTransform = 0;
constexpr int kTransformRows = 4;

void formatPoint(CDRUtils::CdrString& text, const Point3& p)
{
    text.format("(%g %g %g)", p.x, p.y, p.z);
}

} // namespace

bool ChangeLog::getParam(int index, CDRUtils::CdrString& name, int& count)
{
    if (currentNode_) {
        name = index == kNodeTransform ? "transform" : "renderable";
        count = index == kNodeTransform ? kTransformRows : kSingleValue;
        return true;
    }
    if (!currentBlock_)
        return false;
    const ParamDef& definition = currentBlock_->GetDesc()->GetParamDefByIndex(index);
    name = definition.name;
    count = definition.isTable ? currentBlock_->Count(definition.id) : kSingleValue;
    return true;
}

void ChangeLog::getValueText(int index, CDRUtils::CdrString& text, int element)
{
    if (currentNode_) {
        if (index == kNodeTransform)
            formatPoint(text, currentNode_->GetNodeTM(currentTime_).GetRow(element));
        else
            text.format("%d", currentNode_->Renderable());
        return;
    }

    const IParamBlock2& block = *currentBlock_;
    const ParamDef& definition = block.GetDesc()->GetParamDefByIndex(index);
    switch (definition.type) {
    case ParamType::Int:
    case ParamType::Bool:
        text.format("%d", block.GetInt(definition.id, currentTime_, element));
        break;
    case ParamType::Float:
        text.format("%g", block.GetFloat(definition.id, currentTime_, element));
        break;
    case ParamType::Point3:
    case ParamType::Color:
        formatPoint(text, block.GetPoint3(definition.id, currentTime_, element));
        break;
    case ParamType::String:
        text = block.GetStr(definition.id, currentTime_, element);
        break;
    default:
        if (const INode* node = block.GetINode(definition.id, currentTime_, element))
            text.assignWide(node->GetName());
        else
            text = block.GetReferenceTarget(definition.id, currentTime_, element) ? "set" : "none";
    }
}

} // namespace MainPlugin
