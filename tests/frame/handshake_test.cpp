// The module's main process as the host process drives it over signals, and
// the two data blocks the module carries for its loader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <algorithm>
#include <vector>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>

#include "HostFixture.h"
#include "LM_Phapi.h"
#include "ModuleDriver.h"
#include "StdNand_MT29FOTP.h"
#include "byteorder.h"
#include "lm_alg.h"

namespace {

constexpr const char* kUnknownInLoop = "LmAlgInit(): Received unknown signal\n";

class Handshake : public testkit::HostFixture {
protected:
    ~Handshake() override {
        module.reset();
        // Nothing may be left for the next test in this process's mailbox.
        const ose::SIGSELECT any[] = {0};
        while (ose::SIGNAL* s = ose::receive_w_tmo(0, any)) ose::free_buf(&s);
    }
    void start() { module = std::make_unique<testkit::ModuleDriver>(); }

    // Waits (real time) until the debug channel shows `needle` `times` times.
    bool waitForTrace(const std::string& needle, size_t times = 1) {
        for (int i = 0; i < 500; ++i) {
            if (ose::DebugChannel::instance().count(needle) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::unique_ptr<testkit::ModuleDriver> module;
};

TEST_F(Handshake, ExchangesPointersThenDestroysOnceAndAnswersEverySignal4) {
    start();
    ZLAlgorithm* alg = module->handshake(&host);
    ASSERT_NE(alg, nullptr);
    EXPECT_NE(dynamic_cast<StdNand_MT29FOTP*>(alg), nullptr);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &host);  // registered by ProgApiPtrSet
    EXPECT_EQ(LM_PhapiLiveElements(), 1);
    ASSERT_TRUE(waitForTrace("LmAlgInit():  Sent ptr to ZLAlgorithm.\n"));  // written after the reply
    const std::string t = debugText();
    const size_t got = t.find("LmAlgInit():  Received ptr to ProgAPI\n");
    const size_t sent = t.find("LmAlgInit():  Sent ptr to ZLAlgorithm.\n");
    EXPECT_NE(got, std::string::npos);
    EXPECT_NE(sent, std::string::npos);
    EXPECT_LT(got, sent);

    // The host works through the pointer it got.
    host.setValue("Bad block handling type", 1);
    EXPECT_TRUE(host.callVoid([&] { alg->Initialize(); }));
    EXPECT_EQ(LM_PhapiLiveElements(), 3);  // with the bus object and the scheme

    // A second signal 3 is logged as unknown, freed and not answered.
    module->sendHandshake(&host);
    ASSERT_TRUE(waitForTrace(kUnknownInLoop));
    EXPECT_EQ(module->receive(LM_SIG_HANDSHAKE, 50), nullptr);

    ASSERT_TRUE(module->destroy());
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
    EXPECT_EQ(host.liveAllocations(), 0u);
    EXPECT_EQ(ose::DebugChannel::instance().count("StdNand dtor\n"), 1u);

    // A second signal 4 is answered with a bare signal 4 and destroys nothing.
    module->sendDestroy();
    ose::SIGNAL* r = module->receive(0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sig_no, LM_SIG_DESTROY);
    EXPECT_EQ(ose::sender(&r), module->pid());
    ose::free_buf(&r);
    EXPECT_EQ(ose::DebugChannel::instance().count("StdNand dtor\n"), 1u);
    EXPECT_EQ(ose::DebugChannel::instance().count("ZLAlg Destruct: manual delete from LM_Phapi buffer\n"), 1u);

    // Any other signal is logged and not answered.
    module->send(77, 16);
    ASSERT_TRUE(waitForTrace(kUnknownInLoop, 2));
    EXPECT_EQ(module->receive(0, 50), nullptr);
}

TEST_F(Handshake, AnEarlySignal4WaitsForTheHandshakeAndThenDestroys) {
    start();
    module->sendDestroy();
    module->send(9);  // also queued: the first receive takes signal 3 only
    module->sendHandshake(&host);
    ose::SIGNAL* first = module->receive(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sig_no, LM_SIG_HANDSHAKE);
    ose::free_buf(&first);
    ose::SIGNAL* second = module->receive(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->sig_no, LM_SIG_DESTROY);
    ose::free_buf(&second);
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
    // Signal 9 stayed queued during the hand-shake and only then was logged.
    ASSERT_TRUE(waitForTrace(kUnknownInLoop));
    EXPECT_EQ(ose::DebugChannel::instance().count("LmAlgInit():  Received unknown signal.\n"), 0u);
}

TEST_F(Handshake, FailedCreationNeverAnswersSignal3ButStillServesSignal4) {
    lm_alg_factory = [] { return static_cast<ZLAlgorithm*>(nullptr); };
    start();
    ASSERT_TRUE(waitForTrace("LmAlgInit():  Unable to create algorithm.\n"));
    module->sendHandshake(&host);
    ASSERT_TRUE(waitForTrace(kUnknownInLoop));
    EXPECT_EQ(module->receive(LM_SIG_HANDSHAKE, 50), nullptr);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    EXPECT_TRUE(module->destroy());
    EXPECT_EQ(ose::DebugChannel::instance().count("ZLAlg Destruct"), 0u);
}

TEST_F(Handshake, TheReplyGoesToTheSenderOfSignal3) {
    start();
    std::atomic<void*> got{nullptr};
    std::atomic<ose::PROCESS> from{0};
    const ose::PROCESS target = module->pid();
    sim::Host* api = &host;
    ose::PROCESS other = ose::create_process("other host", [&] {
        ose::SIGNAL* s = ose::alloc(sizeof(LM_PTR_SIGNAL), LM_SIG_HANDSHAKE);
        reinterpret_cast<LM_PTR_SIGNAL*>(s)->ptr = api;
        ose::send(&s, target);
        const ose::SIGSELECT only3[] = {1, LM_SIG_HANDSHAKE};
        ose::SIGNAL* r = ose::receive_w_tmo(5000, only3);
        if (r) {
            got = reinterpret_cast<LM_PTR_SIGNAL*>(r)->ptr;
            from = ose::sender(&r);
            ose::free_buf(&r);
        }
        const ose::SIGSELECT any[] = {0};
        ose::receive(any);  // until stopped
    });
    for (int i = 0; i < 2500 && !got; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ose::kill_and_join(other);
    ASSERT_NE(got.load(), nullptr);
    EXPECT_EQ(from.load(), target);
    EXPECT_EQ(module->receive(0, 20), nullptr);  // nothing came here
    ZLAlgorithm* alg = static_cast<ZLAlgorithm*>(got.load());
    EXPECT_EQ(alg->AlgoTypeGet(), AlgorithmTypes::ALGO_STDNAND_PAGED);
    EXPECT_TRUE(module->destroy());
    EXPECT_EQ(LM_PhapiLiveElements(), 0);
}

TEST(LoaderBlocks, ConfigurationBlockHoldsTheLoadModuleText) {
    const u8* b = lm_configuration.bytes;
    static_assert(sizeof lm_configuration == 4164);
    EXPECT_EQ(bo::load_be32(b + 0), 0x2BAD4ADAu);
    EXPECT_EQ(bo::load_be32(b + 4), 0x1000u);
    EXPECT_EQ(bo::load_be32(b + 8), 270u);
    EXPECT_EQ(bo::load_be32(b + 12), 0u);
    EXPECT_EQ(bo::load_be32(b + 16), 0u);
    EXPECT_EQ(bo::load_be32(b + 20), u32(reinterpret_cast<std::uintptr_t>(&lm_configuration)));
    for (int off : {24, 28, 32}) EXPECT_EQ(bo::load_be32(b + off), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 36), "OSE load module");
    EXPECT_EQ(b[67], 0);
    const std::string text(reinterpret_cast<const char*>(b + 68), 270);
    EXPECT_EQ(text, "OSE_LM_IDENTITY=6618203E\n"
                    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
                    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
                    "OSE_LM_POOL_SIZE=0x8000\n"
                    "OSE_LM_SUPERVISOR_MODE=YES\n"
                    "OSE_LM_MAIN_NAME=6618203E\n"
                    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
                    "OSE_LM_MAIN_PRIORITY=20\n");
    for (int i = 68 + 270; i < 4164; ++i) ASSERT_EQ(b[i], 0) << i;
}

TEST(LoaderBlocks, SignatureBlockHasTitleAndKeyLinesInOrder) {
    static_assert(sizeof algo_signature.block == 1040 && sizeof algo_signature == 1052);
    const char* s = algo_signature.block;
    EXPECT_STREQ(s, "Orvantis Corporation Algorithm");
    for (int i = 30; i < 40; ++i) EXPECT_EQ(s[i], 0);
    const std::string body(s + 40);
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
        const size_t nl = body.find('\n', at);
        lines.push_back(body.substr(at, nl == std::string::npos ? std::string::npos : nl - at));
        if (nl == std::string::npos) break;
        at = nl + 1;
    }
    ASSERT_EQ(lines.size(), 5u) << body;
    EXPECT_EQ(lines[0], "OS=OSE 4.3.1");
    EXPECT_EQ(lines[1].rfind("Compiler=", 0), 0u);
    EXPECT_GT(lines[1].size(), 9u);
    // "Builddate=<Month> <day> <year> <hh:mm:ss>"
    ASSERT_EQ(lines[2].rfind("Builddate=", 0), 0u);
    {
        static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
        const std::string date = lines[2].substr(10);
        const size_t sp = date.find(' ');
        ASSERT_NE(sp, std::string::npos);
        EXPECT_NE(std::find(std::begin(months), std::end(months), date.substr(0, sp)), std::end(months)) << date;
        unsigned day = 0, year = 0, hh = 0, mm = 0, ss = 0;
        char tail = 0;
        EXPECT_EQ(std::sscanf(date.c_str() + sp, " %u %u %u:%u:%u%c", &day, &year, &hh, &mm, &ss, &tail), 5) << date;
        EXPECT_TRUE(day >= 1 && day <= 31 && year >= 1000 && year <= 9999 && hh < 24 && mm < 60 && ss < 60) << date;
    }
    EXPECT_EQ(lines[3], "Encryption=1");
    ASSERT_EQ(lines[4].rfind("Signature=", 0), 0u);
    const std::string sig = lines[4].substr(10);
    EXPECT_EQ(sig.size(), 58u);
    EXPECT_EQ(sig.find_first_not_of("0123456789ABCDEF"), std::string::npos) << sig;
    for (size_t i = 40 + body.size(); i < sizeof algo_signature; ++i)
        ASSERT_EQ(reinterpret_cast<const char*>(&algo_signature)[i], 0) << i;
}

}  // namespace
