/*
 * Registers the host and checks the platform layer's initialised flag, board type and DUT mask.
 */
#include "HostFixture.h"

using testkit::HostFixture;

TEST_F(HostFixture, RegisteringTheHostInitialisesThePlatformLayer) {
    registerHost();
    EXPECT_EQ(LM_Phapi::m_initialized, 1);
    EXPECT_EQ(theLM_Phapi.m_BoardType, 1);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0xF);
}
