/*
 * Turns a node's settings and the text of its user properties into a volume's render flags and
 * multipliers. readNodeKraelProperties() writes defaults first and lets the properties that are
 * present override them. Reading a float may also change the node, since readUserProperties()
 * completes an unfinished last line.
 */
#include "max/node_properties.h"

#include "cdrutils/numeric_locale.h"
#include "cdrutils/string.h"
#include "maxsdk/node.h"
#include "volume/volume_shader.h"

#include <cstdio>

namespace {

// Ties a user property to a render flag. `flagMeansOn` is false where the flag says the opposite
// of the key: Krael_GI_VisibleToGI = 0 gives false == false, so HiddenFromGI is set.
struct SwitchProperty {
    const WCHAR* key;
    RenderFlag flag;
    bool flagMeansOn;
};

constexpr SwitchProperty kSwitchProperties[] = {
    {TEXT("Krael_GI_Generate"), RenderFlag::GeneratesGI, true},
    {TEXT("Krael_GI_Receive"), RenderFlag::ReceivesGI, true},
    {TEXT("Krael_Caustics_Generate"), RenderFlag::GeneratesCaustics, true},
    {TEXT("Krael_Caustics_Receive"), RenderFlag::ReceivesCaustics, true},
    {TEXT("Krael_GI_VisibleToReflections"), RenderFlag::HiddenFromReflections, false},
    {TEXT("Krael_GI_VisibleToRefractions"), RenderFlag::HiddenFromRefractions, false},
    {TEXT("Krael_GI_VisibleToGI"), RenderFlag::HiddenFromGI, false},
};

/// Also ends the node's last line, so that a property which somebody appends later starts a line of its own.
CDRUtils::CdrString readUserProperties(INode& node)
{
    MSTR text;
    node.GetUserPropBuffer(text);
    if (text.Length() > 0 && text[text.Length() - 1] != '\n') {
        text += TEXT("\r\n");
        node.SetUserPropBuffer(text);
    }
    return CDRUtils::CdrString(text.data());
}

} // namespace

bool readUserPropFloat(INode& node, const char* key, float& value)
{
    const CDRUtils::CdrString text = readUserProperties(node);
    const int start = text.find(key);
    if (start < 0)
        return false;
    // There is a line end to find, even on the last line, because readUserProperties() has added
    // one where it was absent.
    const int lineEnd = text.findChar('\n', start);
    const int equals = text.findChar('=', start);
    // An '=' behind the line end belongs to a later property.
    if (equals < 0 || equals > lineEnd)
        return false;

    // From "key = 0,5\r\n" this takes " 0,5\r", which becomes " 0.5\r" and reads as 0.5; sscanf()
    // skips the space and stops at the '\r'.
    CDRUtils::CdrString number = text.substr(equals + 1, lineEnd - equals - 1);
    number.replaceAll(",", ".");
    const CDRUtils::CNumericLocale locale;
    // Text after the '=' that is no number, such as "none", answers false: nothing was read, and no caller counts on
    // hearing otherwise.
    return std::sscanf(number.ptr(), "%f", &value) == 1;
}

void readNodeKraelProperties(VolumeShader& volume, INode& node)
{
    RenderFlags& flags = volume.renderFlags;
    flags.set(
        {RenderFlag::GeneratesGI, RenderFlag::ReceivesGI, RenderFlag::GeneratesCaustics, RenderFlag::ReceivesCaustics});
    flags.set(RenderFlag::HiddenFromCamera, !node.GetPrimaryVisibility());
    flags.set(RenderFlag::CastsNoShadows, !node.CastShadows());
    for (const SwitchProperty& property : kSwitchProperties)
        if (int value = 0; node.GetUserPropInt(property.key, value))
            flags.set(property.flag, (value != 0) == property.flagMeansOn);

    // The renderer stores these keys misspelt.
    VolumeShaderParams& params = volume.params;
    // These have to be set before the reads, which leave a value alone when its property is
    // absent.
    params.giLightScale = params.giMultiplier = 1.0f;
    readUserPropFloat(node, "Krael_GI_Multipier", params.giLightScale);
    readUserPropFloat(node, "Krael_GI_GenerateMultipier", params.giMultiplier);
    readUserPropFloat(node, "Krael_Caustics_Multipier", volume.causticsMultiplier);
}

bool isNodeRendered(const INode* node)
{
    return node && node->Renderable() && !node->IsNodeHidden();
}
