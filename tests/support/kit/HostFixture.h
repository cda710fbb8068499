// A simulated board and host, installed for one test, with module-wide state reset.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "Board.h"
#include "LM_Phapi.h"
#include "SimHost.h"
#include "TestReset.h"
#include "ose_sim.h"

namespace testkit {

class HostFixture : public ::testing::Test {
protected:
    HostFixture() : board(std::make_unique<sim::Board>()) {
        testreset::resetAll();
        ose::DebugChannel::instance().clear();
        board->install();
    }
    ~HostFixture() override {
        // A window the module changed fails the test that handed it out.
        for (const std::string& e : host.windowErrors()) ADD_FAILURE() << e;
        testreset::resetAll();
    }

    // Replaces the board (e.g. with another board type) before the host is registered.
    void useBoard(std::unique_ptr<sim::Board> b) {
        board = std::move(b);
        board->install();
    }
    // Registers the host with the platform layer, as the hand-shake does.
    void registerHost() { LM_Phapi::LMRegisterAPI(&host); }

    std::string debugText() const { return ose::DebugChannel::instance().text(); }

    std::unique_ptr<sim::Board> board;
    sim::Host host;
};

}  // namespace testkit
