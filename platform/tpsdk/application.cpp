/*
 * Holds one record, made on first use, which the other functions read afresh on each call, so they
 * answer whatever was last stored in it.
 */
#include "tpsdk/application.h"

TP_Application& TP_GetApplication()
{
    static TP_Application application;
    return application;
}

void TP_GetTPVersion(int& major, int& minor, int& patch, int& build)
{
    const auto& version = TP_GetApplication().version;
    major = version[0];
    minor = version[1];
    patch = version[2];
    build = version[3];
}

SubClassManager* GetSubClassManager()
{
    return TP_GetApplication().subClassManager;
}

IRendParams* GetRightIRendParams()
{
    return TP_GetApplication().parameterPanel;
}
