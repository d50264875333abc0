#include "tests/support/environment.h"
#include "tests/support/paths.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    TestSupport::setProgramPath(argv[0]);

    // Keeps the product's log and any temporary files inside the build folder.
    const TestSupport::TempDir scratch;
    const TestSupport::ScopedVariable drive("SystemDrive", scratch.path().string());
    const TestSupport::ScopedVariable temporaries("TMPDIR", scratch.path().string());

    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
