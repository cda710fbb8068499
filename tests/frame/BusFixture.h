// The NAND bus object on a simulated board with a registered host.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Fpga.h"
#include "HostFixture.h"
#include "MassStorage.h"
#include "NANDAPI.h"
#include "StateMachine.h"
#include "ose_sim.h"

namespace bustest {

using sim::amap::hostRegAddr;

class BusTest : public testkit::HostFixture {
protected:
    // A board of the given FPGA with four small parts, its supplies on.
    void build(u16 version = 0x000C, u8 revision = 0, sim::NandGeometry geo = small()) {
        sim::BoardConfig cfg;
        cfg.fpgaVersion = version;
        cfg.fpgaRevision = revision;
        cfg.part.geo = geo;
        useBoard(std::make_unique<sim::Board>(cfg));
        board->attachHost(host);
        host.VccSet(180, 0);
        host.DevPowerSet(1);
        registerHost();
        api = NANDHardwareAPI::CreateObj();
    }
    static sim::NandGeometry small() {
        sim::NandGeometry g;
        g.blocks = 64;
        return g;
    }
    ~BusTest() override {
        if (api) host.callVoid([&] { api->DeleteObj(); });
    }
    bool init(bool legacy = true) {
        return host.callVoid([&] { EXPECT_EQ(api->Initialize(&host, legacy), 0); });
    }
    // Legacy pins bound and every socket's chip enable low.
    void legacyPins() {
        api->InitPins(PIN_NAME_E(8), PIN_NAME_E(0xA6), PIN_NAME_E(0xA7), PIN_NAME_E(0xA5), PIN_NAME_E(0xA4));
        api->PinSet(PIN_NAME_E(8), PIN_LOW);
    }
    // Standard pins of the state machine (ALE 178, CLE 177), chip enable low.
    void smPins() {
        api->InitPins(PIN_NAME_E(8), PIN_NAME_E(186), PIN_NAME_E(187), PIN_NAME_E(178), PIN_NAME_E(177));
        api->PinSet(PIN_NAME_E(8), PIN_LOW);
    }
    void cmd(u8 c) {
        api->SetCLE(true);
        *api->m_pGangPort = c;
        api->SetCLE(false);
    }
    void addr(u8 a) {
        api->SetALE(true);
        *api->m_pGangPort = a;
        api->SetALE(false);
    }
    // Column 0 and each socket's own row.
    void pageAddr(const std::array<u32, 4>& rows) {
        addr(0);
        addr(0);
        for (int i = 0; i < 3; ++i) {
            u16 v[4];
            for (int n = 0; n < 4; ++n) v[n] = u16((rows[size_t(n)] >> (8 * i)) & 0xFF);
            api->AddrWriteSet(v);
        }
    }
    void waitParts() { ose::VirtualClock::instance().advanceNs(2000000); }
    // Page read set up on every socket, the bus turned to reading.
    void readPages(const std::array<u32, 4>& rows) {
        cmd(0x00);
        pageAddr(rows);
        cmd(0x30);
        waitParts();
    }
    // The status compare callers load for a program's result: ready, not
    // write-protected, not failed.
    void statusCompare(u16 data = 0xC0, u16 compared = 0xC1) {
        *api->m_pCmpDataReg = data;
        hw::write<u16>(sim::amap::kCmpMaskReg, u16(~compared));
    }
    sim::StateMachine& sm() { return board->stateMachine(); }
    sim::MassStorage& ms() { return board->massStorage(); }
    const sim::Host::Error* lastError() const { return host.errors().empty() ? nullptr : &host.errors().back(); }
    static std::vector<u8> pattern(u32 n, u32 seed) {
        std::vector<u8> v(n);
        u32 x = seed * 2654435761u + 1;
        for (u32 i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            v[i] = u8(x >> 16);
        }
        return v;
    }

    NANDHardwareAPI* api = nullptr;
};

}  // namespace bustest
