/*
 * Registers the thread that runs the test as a UI thread for the length of one test, and puts the
 * global state back afterwards.
 */
#pragma once

#include "cdrutils/window/ui_thread.h"
#include "maxsdk/core.h"
#include "maxsdk/param_block.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

/// A UI thread with a log file, and a parameter block that holds mute bits.
class MessageFixture : public testing::Test {
protected:
    static constexpr ParamID kMuteParam = 3;

    MessageFixture()
    {
        threads.furtherIds[0] = GetCurrentThreadId();
        threads.furtherIdCount = 1;
        CDRUtils::setUIThreadRegistry(&threads);
    }

    ~MessageFixture() override
    {
        block->DeleteMe();
        GetCOREInterface()->SetNetworkRenderServer(false);
        // The registry is a member, so the global pointer must go before it does.
        CDRUtils::setUIThreadRegistry(nullptr);
    }

    TestSupport::LogCapture log;
    UIThreadRegistry threads;
    // Has to stand before the block, which is created from it.
    const ParamBlockDesc2 layout{0, {{.id = kMuteParam, .name = "dontshow", .isTable = true}}};
    IParamBlock2* const block = CreateParameterBlock2(&layout, nullptr);
};
