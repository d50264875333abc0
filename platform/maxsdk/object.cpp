/*
 * Keeps the base object in reference slot 0 and the modifiers behind it.
 */
#include "maxsdk/object.h"

IDerivedObject::IDerivedObject(Object* object)
{
    ReplaceReference(0, object);
}

void IDerivedObject::AddModifier(Modifier* modifier)
{
    if (references_.Append(nullptr))
        ReplaceReference(references_.Count() - 1, modifier);
}
