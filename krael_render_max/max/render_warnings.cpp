/*
 * Shows messages that the user can mute per object, and tells whether one is muted; both take the
 * block and id from the object's parameters and the bit from the enum, so they agree on what is
 * muted.
 */
#include "max/render_warnings.h"

#include "max/main_plugin/host_parameters.h"
#include "maxsdk/node.h"

void showRenderWarning(const HostParameters& parameters, const char* text, RenderWarning id,
                       CDRUtils::MessageSeverity severity)
{
    const HostParameters::MuteBits bits = parameters.getMuteBits();
    CDRUtils::showMutableMessage(text, bits.block, bits.id, int(id), severity);
}

bool isRenderWarningMuted(const HostParameters& parameters, RenderWarning id)
{
    const HostParameters::MuteBits bits = parameters.getMuteBits();
    return CDRUtils::isMessageMuted(bits.block, bits.id, int(id));
}

CDRUtils::CdrString getNodeName(const INode* node)
{
    return node ? CDRUtils::CdrString(node->GetName()) : CDRUtils::CdrString();
}
