#pragma once

#include "max/node_param_logger.h"

namespace MainPlugin {

/// Prints parameter values for the parameter-change log.
class ChangeLog final : public NodeParamLogger {
public:
    bool getParam(int index, CDRUtils::CdrString& name, int& count) override;
    void getValueText(int index, CDRUtils::CdrString& text, int element) override;
};

} // namespace MainPlugin
