#include "tests/support/paths.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    TestSupport::setProgramPath(argv[0]);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
