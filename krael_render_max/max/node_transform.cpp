/*
 * Works out where a node's object stands in the space of the current render. getSimulatorTM()
 * prefers the transform of the instance being rendered; otherwise getRenderObjectTM() shifts the
 * node's transform by the scene offset, and the enabled XForm modifiers are multiplied onto it.
 */
#include "max/node_transform.h"

#include "krael/host.h"
#include "max/conversions.h"
#include "maxsdk/node.h"

Matrix3 getNodeTMIncludingXForms(INode& node, TimeValue t, Matrix3 transform)
{
    Object* object = node.GetObjectRef();
    while (object && object->SuperClassID() == SClass_ID::DerivedObject) {
        const auto& derived = static_cast<IDerivedObject&>(*object);
        for (int i = 0; i < derived.NumModifiers(); ++i) {
            Modifier* modifier = derived.GetModifier(i);
            if (!modifier || modifier->ClassID() != XFormModifier::kClassId || !modifier->IsEnabled())
                continue;
            const auto& xform = static_cast<XFormModifier&>(*modifier);
            // Each further modifier goes on the left, so it acts on the object's points before
            // those visited earlier.
            transform = xform.center.GetValue(t) * xform.gizmo.GetValue(t) * transform;
        }
        object = derived.GetObjRef();
    }
    return transform;
}

Matrix3 getRenderObjectTM(INode& node, TimeValue t)
{
    Matrix3 transform = node.GetObjectTM(t);
    const KUtils::KraelRenderer* renderer = KUtils::getRenderGlobalContext();
    // Without a frame there is no offset, and the transform stays in world space. With one, a
    // translation of 1000 and an offset of 990 leave 10.
    if (renderer && renderer->frame) {
        Point3 translation = transform.GetTrans();
        for (int axis = 0; axis < 3; ++axis)
            translation[axis] = float(translation[axis] - renderer->frame->sceneOffset[axis]);
        transform.SetTrans(translation);
    }
    return transform;
}

Matrix3 getSimulatorTM(INode* node, TimeValue t)
{
    if (!node)
        return {};
    if (KUtils::KraelRenderer* renderer = KUtils::getRenderGlobalContext())
        if (const auto* instancing = KUtils::InstancingInterface::find(*renderer))
            return toMatrix3(instancing->getInstanceTransform(0.0f));
    return getNodeTMIncludingXForms(*node, t, getRenderObjectTM(*node, t));
}
