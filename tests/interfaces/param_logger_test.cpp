// The parameter logger lives in the main plug-in's shared block, and the main plug-in's own logger answers the two
// operations that the bridge calls by slot.

#include "cdrutils/param_logger.h"
#include "tests/interfaces/contract_tables.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using namespace Interfaces;

TEST(ParamLoggerContract, CallsTheMainPluginsTwoOperationsFromTheFirstSlots)
{
    EXPECT_EQ(compilerSlotOf(&CDRUtils::BaseParamLogger::getParam), 0);
    EXPECT_EQ(compilerSlotOf(&CDRUtils::BaseParamLogger::getValueText), 1);
    static_assert(!std::has_virtual_destructor_v<CDRUtils::BaseParamLogger>);
}

} // namespace
