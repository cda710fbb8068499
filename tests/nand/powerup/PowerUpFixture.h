// The module on a simulated board of four sockets whose factory bad blocks
// differ, driven as the host drives it: the hand-shake, then host calls.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "HostFixture.h"
#include "ModuleDriver.h"
#include "ProbeScheme.h"
#include "StdNand_MT29FOTP.h"

namespace testkit {

class PowerUpFixture : public HostFixture {
protected:
    PowerUpFixture() {
        probe::reset();
        cfg.badBlocks = {{{7, 4095}, {7, 100}, {}, {3, 2000, 2001, 4095}}};
        host.setValue("Bad block handling type", 1);
    }
    ~PowerUpFixture() override { module.reset(); }

    void useProbe() { host.setValue("Bad block handling type", probe::kProbeId); }

    // The board of `cfg`, tied to the host's supplies and chip enable, and the
    // module's algorithm from the hand-shake, initialised.
    void start() {
        useBoard(std::make_unique<sim::Board>(cfg));
        board->attachHost(host);
        module = std::make_unique<ModuleDriver>();
        alg = module->handshake(&host);
        ASSERT_NE(alg, nullptr);
        nand = dynamic_cast<StdNand*>(alg);
        ASSERT_NE(nand, nullptr);
        ASSERT_TRUE(host.callVoid([&] { alg->Initialize(); }));
    }
    bool powerUp() {
        return host.callVoid([&] { alg->PowerUp(); });
    }
    bool powerDown() {
        return host.callVoid([&] { alg->PowerDown(); });
    }

    // The information array the parts' factory marks call for.
    std::vector<u8> expectedInfo() const {
        std::vector<u8> info(4096, 0);
        for (u32 s = 0; s < board->sockets(); ++s)
            for (u32 b : board->part(s).factoryBadBlocks()) info[b] = u8(info[b] | (1u << s));
        return info;
    }
    std::vector<u8> info() const { return {nand->m_PrimaryBadBlockInfo_p, nand->m_PrimaryBadBlockInfo_p + 4096}; }

    // Writes one byte of a stored page (spare byte k is at 4096 + k).
    void setByte(u32 socket, u32 block, u32 page, u32 byte, u8 value) {
        sim::NandPart& p = board->part(socket);
        std::vector<u8> d = p.readPage(block * 64 + page);
        d[byte] = value;
        p.writePage(block * 64 + page, d);
    }
    size_t verdictCount(AlgorithmTypes::DEV_OP_E op) const {
        size_t n = 0;
        for (auto& v : host.verdicts()) n += v.op == op;
        return n;
    }

    sim::BoardConfig cfg;
    std::unique_ptr<ModuleDriver> module;
    ZLAlgorithm* alg = nullptr;
    StdNand* nand = nullptr;
};

}  // namespace testkit
