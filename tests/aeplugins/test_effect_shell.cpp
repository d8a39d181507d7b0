// The effect shell against vphost's host library: a small effect defined here
// is driven by the host as a loaded plug-in would be, and the shell's
// functions are called with the records the host fills.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ae_session.h"
#include "core_library.h"
#include "effect_shell.h"
#include "footage_info.h"
#include "frame_callbacks.h"
#include "handle_suite.h"
#include "rects.h"
#include "sequence_data.h"
#include "tile_functions.h"

namespace {

// Used twice below: the about box shows it after the name-and-version line, and a failed object
// release leaves it as the return message.
constexpr const char* kDescription = "Test Effect\n\nA test of the shell.";

// The shell's render callback. Every call is forwarded to copyInputToOutput, so a render only
// copies the input layer to the output; the out-data record is not touched here.
PF_Err copyRender(PF_InData* in_data, PF_OutData*, PF_ParamDef* params[], PF_LayerDef* output) {
  return copyInputToOutput(in_data, params, output);
}

// Four entries. The host reports five parameters, one more than these, and each entry's id is its
// index in params() plus one. The slider's default, minimum and maximum of 1.5, 0.25 and 4 are
// expected back as 16.16 values: 98304, 16384 and 262144.
constexpr ParamSpec kParams[] = {
    slider("Amount", 1.5, 0.25, 4),
    groupStart("ADVANCED"),
    popup("Mode", "One|Two", 2, 2, PF_ParamFlag_CANNOT_TIME_VARY, PF_PUI_STD_CONTROL_ONLY),
    groupEnd(),
};

// The out flags 0x2000040 are expected back unchanged in out_flags after global set-up.
constexpr EffectDefinition kTestEffect{
    "Test Effect", "vidproc Test Effect", kDescription, 0x2000040, AboutText::kNameAndVersion, kParams, copyRender};

}  // namespace

// Registers kTestEffect with the shell. The fixture below attaches EntryPointFunc and
// EffectRegistration to the host's effect.
VP_AE_EFFECT(kTestEffect)

namespace {

using vphost::AeOptions;
using vphost::AeSession;
using vphost::Frame;

// Frames whose loads are counted: a host call shows as a load.
class CountingSource : public vphost::FrameSource {
 public:
  // Serves count frames of w by h pixels and tallies in loads how often the host asks for one.
  CountingSource(int count, int w, int h) : count_(count), w_(w), h_(h) {}
  int count() const override { return count_; }
  int width() const override { return w_; }
  int height() const override { return h_; }
  // loads is raised before anything else, so every host request is counted.
  bool load(int index, Frame& f, std::string&) override {
    ++loads;
    // 16 bits a channel. Each value is an 8-bit step times 257, which maps 0..255 onto 0..65535.
    f.resize(w_, h_, 16);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        uint16_t* p = f.rowPtr(y) + 4 * x;
        // The green value x + 10y + index is at most 7 + 50 + 2 = 59 for the fixture's 8 by 6
        // frames and three indices, so 257 times it cannot overflow 16 bits.
        p[0] = 65535;                                  // red at full scale: 32768 in a deep world
        p[1] = static_cast<uint16_t>(257 * (x + 10 * y + index));
        p[2] = static_cast<uint16_t>(257 * (200 - x));
        p[3] = 65535;
      }
    return true;
  }
  // Public so each case can reset it and then read it after one request.
  int loads = 0;

 private:
  int count_, w_, h_;
};

// Runs the shell through a full host session over three 8 by 6 frames. It can also swap a stub
// core into the loader word and restore the real one afterwards.
class EffectShell : public ::testing::Test {
 protected:
  // Global set-up must come before parameter set-up. Calling start again replaces the session, so
  // a test can loop over option sets.
  void start(AeOptions options = {}) {
    effect_.attach(EntryPointFunc, &EffectRegistration);
    session_ = std::make_unique<AeSession>(effect_, source_, options);
    ASSERT_EQ(session_->globalSetup(), 0) << session_->message();
    ASSERT_EQ(session_->paramsSetup(), 0);
  }
  PF_InData* in() { return &session_->inData(); }
  PF_OutData* out() { return &session_->outData(); }
  // The stub core in the loader word instead of the library until the test
  // ends; its count of kxObjFree calls, NULL when it cannot be opened.
  const int* useStubCore() {
    // The stub is opened locally, so its symbols are reached only through dlsym on this handle.
    stub_ = ::dlopen(VP_STUB_CORE, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(stub_, nullptr) << ::dlerror();
    // getKXDLL gives the address of the library pointer kept in global data. Writing through it
    // changes which library every later lookup uses.
    word_ = getKXDLL(in());
    if (stub_ == nullptr || word_ == nullptr) return nullptr;
    // The real library is saved so that TearDown can put it back.
    library_ = *word_;
    *word_ = stub_;
    // stubFreed is the stub's counter of kxObjFree calls. It is read through this pointer after
    // each release.
    return static_cast<const int*>(::dlsym(stub_, "stubFreed"));
  }
  // The real library goes back into the word before the stub is closed. The session later closes
  // whatever library it opened, and it must not meet a stub handle that has already been closed.
  void TearDown() override {
    if (word_ != nullptr) *word_ = library_;  // the session closes the library it opened
    if (stub_ != nullptr) ::dlclose(stub_);
  }

  vphost::AeEffect effect_;
  // Three frames of 8 by 6. The buffer sizes in the frame tests are 8 * 6 * 4 samples to match.
  CountingSource source_{3, 8, 6};
  std::unique_ptr<AeSession> session_;
  void* stub_ = nullptr;
  void** word_ = nullptr;
  void* library_ = nullptr;
};

// Global set-up allocates one host handle exactly the size of a pointer and stores the opened
// library in it. Set-down must return the live handle count to its starting value.
TEST_F(EffectShell, GlobalSetUpKeepsAPointerSizedLoaderHandle) {
  const int64_t before = vphost::liveHandles();
  start();
  EXPECT_EQ(out()->my_version, 0x118000);
  EXPECT_EQ(out()->out_flags, 0x2000040);
  ASSERT_NE(in()->global_data, nullptr);
  // The handle holds nothing but the library pointer, so its size equals sizeof(void*).
  EXPECT_EQ(vphost::handleSuite().host_get_handle_size(in()->global_data), sizeof(void*));
  void** word = getKXDLL(in());
  ASSERT_NE(word, nullptr);
  void* library = *word;
  EXPECT_NE(library, nullptr);
  EXPECT_NE(bindKX(in(), "ekEdgeC1"), nullptr);

  // A second set-up changes nothing.
  PF_Handle global = in()->global_data;
  // With global data already present, loadKXDLL returns 0 and keeps both the handle and the
  // library.
  EXPECT_EQ(loadKXDLL(in(), out()), 0);
  EXPECT_EQ(in()->global_data, global);
  EXPECT_EQ(*getKXDLL(in()), library);

  EXPECT_EQ(session_->globalSetdown(), 0);
  EXPECT_EQ(in()->global_data, nullptr);
  EXPECT_EQ(vphost::liveHandles(), before);
  // Global data is already gone after set-down, so freeKXDLL still returns 0.
  EXPECT_EQ(freeKXDLL(in(), out()), 0);  // nothing left to free
}

TEST_F(EffectShell, AnEmptyLoaderHandleIsNeverLookedUpIn) {
  start();
  void** word = getKXDLL(in());
  void* library = *word;
  *word = nullptr;  // as after a failed open
  // dlsym on NULL would find the symbol somewhere in the process.
  EXPECT_EQ(bindKX(in(), "EntryPointFunc"), nullptr);
  // A real core symbol must not be found either while the word is null.
  EXPECT_EQ(bindKX(in(), "ekEdgeC1"), nullptr);
  *word = library;
}

// Global data shorter than the loader's handle holds no library: nothing is
// looked up in it, and set-down disposes of it without closing anything.
TEST_F(EffectShell, AGlobalHandleShorterThanTheLoaderWordHoldsNoLibrary) {
  const PF_HandleSuite1& handles = vphost::handleSuite();
  for (const uint64_t size : {0u, 4u, 7u}) {
    start();
    // Saved so the real library can be restored and freed at the end of each pass.
    const PF_Handle library = in()->global_data;
    const int64_t live = vphost::liveHandles();
    PF_Handle shorter = handles.host_new_handle(size);
    ASSERT_NE(shorter, nullptr);
    // Filling with 0xA5 makes the bytes look like a non-null pointer. The null result therefore
    // comes from the size check, not from the contents.
    if (size > 0) std::memset(handles.host_lock_handle(shorter), 0xA5, size);
    in()->global_data = shorter;
    EXPECT_EQ(getKXDLL(in()), nullptr) << size;
    EXPECT_EQ(bindKX(in(), "ekEdgeC1"), nullptr) << size;
    EXPECT_EQ(loadKXDLL(in(), out()), 0) << size;  // global data exists: left as it is
    EXPECT_EQ(in()->global_data, shorter) << size;
    EXPECT_EQ(session_->globalSetdown(), 0) << size;
    EXPECT_EQ(in()->global_data, nullptr) << size;
    // Set-down disposed of the short handle it was given, and nothing else, so the count returns
    // to what it was.
    EXPECT_EQ(vphost::liveHandles(), live) << size;
    // The real handle goes back so freeKXDLL closes the library this pass opened.
    in()->global_data = library;
    EXPECT_EQ(freeKXDLL(in(), out()), 0);
  }
}

TEST_F(EffectShell, ParametersTakeTheirPositionsAsIds) {
  start();
  EXPECT_EQ(session_->numParams(), 5);
  const auto& p = session_->params();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_STREQ(p[0].def.name, "Amount");
  EXPECT_EQ(p[0].def.uu.id, 1);
  // 98304 is 1.5 * 65536.
  EXPECT_EQ(p[0].def.u.fs_d.value, 98304);
  EXPECT_EQ(p[0].def.u.fs_d.dephault, 98304);
  EXPECT_EQ(p[0].def.u.fs_d.valid_min, 16384);
  EXPECT_EQ(p[0].def.u.fs_d.slider_max, 262144);
  EXPECT_EQ(p[0].def.u.fs_d.precision, 2);
  EXPECT_EQ(p[1].def.param_type, PF_Param_GROUP_START);
  // A group start is expected to carry only the collapsed flag.
  EXPECT_EQ(p[1].def.flags, PF_ParamFlag_START_COLLAPSED);
  EXPECT_EQ(p[2].def.u.pd.value, 2);
  EXPECT_EQ(p[2].def.u.pd.num_choices, 2);
  EXPECT_EQ(p[2].def.flags, 2);
  EXPECT_EQ(p[3].def.param_type, PF_Param_GROUP_END);
  EXPECT_EQ(p[3].def.uu.id, 4);
}

// The about text starts with name and version, then a carriage return, then the description. A
// general message of 300 characters comes back as its first 254.
TEST_F(EffectShell, AboutAndGeneralMessagesAreBounded) {
  start();
  std::string about;
  EXPECT_EQ(session_->about(about), 0);
  EXPECT_EQ(about, "Test Effect, v2.3\rTest Effect\n\nA test of the shell.");

  EXPECT_EQ(session_->send(PF_Cmd_COMPLETELY_GENERAL, nullptr, nullptr), 0);
  // A null message leaves the session's message empty.
  EXPECT_EQ(session_->message(), "");
  std::string longText(300, 'x');
  EXPECT_EQ(session_->send(PF_Cmd_COMPLETELY_GENERAL, nullptr, longText.data()), 0);
  EXPECT_EQ(session_->message(), std::string(254, 'x'));
  EXPECT_EQ(session_->send(PF_Cmd_EVENT), 0);  // any other command
}

// The host's check-out with what it was asked for written down: parameter,
// time, time step and time scale.
struct CheckoutArgs {
  // Static members let a plain function pointer record the host's arguments and forward them to
  // the host's own check-out, which is kept in host.
  static inline PF_Err (*host)(PF_ProgPtr, A_long, A_long, A_long, uint32_t, PF_ParamDef*) = nullptr;
  static inline std::vector<std::array<int64_t, 4>> calls;
  static PF_Err checkout(PF_ProgPtr ref, A_long index, A_long time, A_long step, uint32_t scale, PF_ParamDef* p) {
    calls.push_back({index, time, step, scale});
    return host(ref, index, time, step, scale, p);
  }
};

// The clip's end is part of the clip. Times before 0 or after total_time return 9901 with no load
// and no check-out, while 0 and total_time each load one frame.
TEST_F(EffectShell, GetFrameAsksTheHostOnlyWithinTheClip) {
  start();
  const A_long total = in()->total_time;
  // The input layer is asked for with the host's own time step, not the
  // layer's local one.
  in()->local_time_step = in()->time_step + 7;
  CheckoutArgs::host = in()->inter.checkout_param;
  CheckoutArgs::calls.clear();
  // Restored at the end of the test so later calls reach the host directly.
  in()->inter.checkout_param = CheckoutArgs::checkout;
  std::vector<uint16_t> dst(8 * 6 * 4);
  int bps = 0;
  struct Case {
    A_long time;
    int status;
    int loads;
  };
  for (const Case c : {Case{-1, 9901, 0}, Case{total + 1, 9901, 0}, Case{total, 0, 1}, Case{0, 0, 1}}) {
    source_.loads = 0;
    EXPECT_EQ(cb_getFrame(in(), c.time, dst.data(), 8 * 8, 8, 6, &bps), c.status) << c.time;
    EXPECT_EQ(source_.loads, c.loads) << c.time;
  }
  // Every frame that was checked out has been checked back in.
  EXPECT_EQ(session_->checkedOut(), 0);
  const int64_t step = in()->time_step, scale = in()->time_scale;
  // Only the two in-range times reach the host, in order. Each uses the host's time_step and
  // time_scale, not the altered local step.
  EXPECT_EQ(CheckoutArgs::calls, (std::vector<std::array<int64_t, 4>>{{0, total, step, scale}, {0, 0, step, scale}}));
  in()->inter.checkout_param = CheckoutArgs::host;
}

// In a deep world, full scale 65535 becomes 32768. The shell writes 32767, and the first sample of
// each pixel, alpha, is left as it was.
TEST_F(EffectShell, DeepFramesClampTheTopBitAndKeepTheAlpha) {
  AeOptions o;
  o.deep = true;
  start(o);
  std::vector<uint16_t> dst(8 * 6 * 4, 0x1234);
  int bps = 0;
  // The pitch of 64 bytes is 8 pixels times 4 channels times 2 bytes.
  ASSERT_EQ(cb_getFrame(in(), 0, dst.data(), 8 * 8, 8, 6, &bps), 0);
  EXPECT_EQ(bps, 2);
  for (int i = 0; i < 8 * 6; ++i) {
    EXPECT_EQ(dst[4 * i], 0x1234) << i;      // alpha not written
    EXPECT_EQ(dst[4 * i + 1], 32767) << i;   // 32768 in the world
  }
  // Pixel 9 is x 1, y 1 in an 8-wide frame, so green is 257 * (1 + 10) from frame 0, rescaled to
  // the deep range.
  EXPECT_EQ(dst[4 * 9 + 2], vphost::rescale(257 * (1 + 10), 65535, 32768));
}

TEST_F(EffectShell, EightBitFramesCopyTheNarrowerPitch) {
  AeOptions o;
  // The world's rows become 8 pixels times 4 bytes plus 8 bytes of padding, 40 bytes in all.
  o.extraRowBytes = 8;  // world rows of 32 + 8 bytes
  start(o);
  for (const int pitch : {36, 40, 48}) {
    std::vector<uint8_t> dst(static_cast<size_t>(pitch) * 6, 0xEE);
    int bps = 0;
    ASSERT_EQ(cb_getFrame(in(), 0, dst.data(), pitch, 8, 6, &bps), 0);
    EXPECT_EQ(bps, 1);
    // Each row copies the narrower of the caller's pitch and the world's 40 bytes. At 36, four
    // bytes of world padding arrive. At 48, bytes 40 to 47 keep their 0xEE fill.
    const int copied = std::min(pitch, 40);
    for (int y = 0; y < 6; ++y)
      for (int b = 0; b < pitch; ++b) {
        const uint8_t v = dst[static_cast<size_t>(y) * pitch + b];
        if (b >= copied) {
          EXPECT_EQ(v, 0xEE) << pitch << " " << y << " " << b;
        } else if (b < 32 && b % 4 == 1) {
          EXPECT_EQ(v, 255) << pitch;  // red
        } else if (b >= 32) {
          EXPECT_EQ(v, 0) << pitch;  // the world's row padding
        }
      }
  }
}

// A requested width or height that differs from the frame returns 2068 and the frame is still
// checked in. A set cancel flag makes an otherwise valid request return 517.
TEST_F(EffectShell, GetFrameOfAnotherSizeChecksItBackIn) {
  start();
  std::vector<uint8_t> dst(64 * 8);
  int bps = 0;
  EXPECT_EQ(cb_getFrame(in(), 0, dst.data(), 64, 9, 6, &bps), 2068);
  EXPECT_EQ(cb_getFrame(in(), 0, dst.data(), 64, 8, 7, &bps), 2068);
  EXPECT_EQ(session_->checkedOut(), 0);
  std::atomic<bool> cancel{true};
  session_->setCancel(&cancel);
  EXPECT_EQ(cb_getFrame(in(), 0, dst.data(), 64, 8, 6, &bps), 517);
}

// A 36-byte sequence-data handle of the host, set in both records.
SequenceData* makeSequenceData(PF_InData* in, PF_OutData* out) {
  // The values 5, 3 and 29.97 land in the record. ProgressTotal later overwrites progressMax.
  EXPECT_EQ(newSequenceData(in, out, 5, 3, 29.97), 0);
  return lockSequenceData(in);
}

// Each call reports count and total to the host. The total is progressMax until the count passes
// it, then it is the count itself, as in 6 of 6.
TEST_F(EffectShell, ProgressTotalNeverFallsBelowTheCount) {
  start();
  // Without sequence data there is nothing to count, and the call returns 9001.
  EXPECT_EQ(cb_Prog(in()), 9001);  // no sequence data
  SequenceData* seq = makeSequenceData(in(), out());
  seq->progressMax = 5;
  std::vector<std::pair<A_long, A_long>> reports;
  session_->setProgress([&](A_long c, A_long t) { reports.emplace_back(c, t); });
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cb_Prog(in()), 0);
  const std::vector<std::pair<A_long, A_long>> want = {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 6}, {7, 7}};
  EXPECT_EQ(reports, want);
  std::atomic<bool> cancel{true};
  session_->setCancel(&cancel);
  EXPECT_EQ(cb_Prog(in()), 517);
  // Disposed of and cleared so that the session never sees a dangling handle.
  vphost::handleSuite().host_dispose_handle(in()->sequence_data);
  in()->sequence_data = nullptr;
}

// The object is freed only when it is non-zero, and it is zeroed after the free. A library lacking
// kxObjFree returns 9001, puts the description in return_msg and keeps the object.
TEST_F(EffectShell, DeAllocKXFreesTheObjectOnce) {
  start();
  EXPECT_EQ(DeAllocKX(in(), out(), nullptr, nullptr), 0);  // no sequence data
  SequenceData* seq = makeSequenceData(in(), out());

  const int* freed = useStubCore();
  ASSERT_NE(freed, nullptr);
  EXPECT_EQ(DeAllocKX(in(), out(), nullptr, nullptr), 0);  // object empty: nothing to free
  EXPECT_EQ(*freed, 0);
  seq->object = 7;
  EXPECT_EQ(DeAllocKX(in(), out(), nullptr, nullptr), 0);
  EXPECT_EQ(*freed, 1);
  EXPECT_EQ(seq->object, 0u);

  // libm opens on any glibc system and has no kxObjFree, so the lookup must fail.
  void* noFree = ::dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);  // a library without kxObjFree
  ASSERT_NE(noFree, nullptr);
  *getKXDLL(in()) = noFree;
  seq->object = 7;
  EXPECT_EQ(DeAllocKX(in(), out(), nullptr, nullptr), 9001);
  EXPECT_STREQ(out()->return_msg, kDescription);
  EXPECT_EQ(seq->object, 7u);

  *getKXDLL(in()) = stub_;
  ::dlclose(noFree);
  // Sequence data is owned by the test here, so it is disposed of before the session ends.
  vphost::handleSuite().host_dispose_handle(in()->sequence_data);
  in()->sequence_data = nullptr;
}

// A sequence-data handle of another size than the record is not locked as
// one: the progress callback and the object's release neither read nor
// write it, and the release frees nothing.
TEST_F(EffectShell, ARecordOfAnotherSizeIsNeverReadOrWritten) {
  start();
  const int* freed = useStubCore();
  ASSERT_NE(freed, nullptr);
  int reports = 0;
  session_->setProgress([&](A_long, A_long) { ++reports; });
  const PF_HandleSuite1& handles = vphost::handleSuite();
  // Sizes on both sides of the 36-byte record, and the empty handle. Each one must be refused.
  for (const size_t size : {0u, 4u, 20u, 35u, 37u}) {
    std::vector<uint8_t> bytes(size);
    // Distinct byte values let the later comparison catch any write.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(0x41 + i);
    PF_Handle h = handles.host_new_handle(size);
    ASSERT_NE(h, nullptr);
    auto* held = static_cast<uint8_t*>(handles.host_lock_handle(h));
    if (size > 0) std::memcpy(held, bytes.data(), size);
    in()->sequence_data = h;
    EXPECT_EQ(lockSequenceData(in()), nullptr) << size;
    EXPECT_EQ(cb_Prog(in()), 9001) << size;
    // Release reports 512 for a record it cannot lock, and the stub's counter stays at 0.
    EXPECT_EQ(DeAllocKX(in(), out(), nullptr, nullptr), 512) << size;
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), held)) << size;
    handles.host_dispose_handle(h);
  }
  in()->sequence_data = nullptr;
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(*freed, 0);
}

// The record keeps the object as a 32-bit token. A pointer value above 32 bits gives token 0, and
// objectHandle turns a token back into the same address.
TEST(SequenceDataRecord, HoldsTokensNotPointers) {
  EXPECT_EQ(objectToken(reinterpret_cast<ObjHandle*>(uintptr_t{0x12345678})), 0x12345678u);
  EXPECT_EQ(objectToken(reinterpret_cast<ObjHandle*>(uintptr_t{1} << 40 | 5)), 0u);
  EXPECT_EQ(objectHandle(0x42), reinterpret_cast<ObjHandle*>(uintptr_t{0x42}));
  PF_InData in{};
  PF_OutData out{};
  vphost::MemorySource none({});
  vphost::AeEffect effect;
  effect.attach(EntryPointFunc, &EffectRegistration);
  // A session is built only to borrow its suite pointer, so that the handle suite can allocate the
  // record.
  vphost::AeSession session(effect, none, {});
  in.pica_basicP = session.inData().pica_basicP;
  ASSERT_EQ(newSequenceData(&in, &out, 2, 4, 29.97), 0);
  EXPECT_EQ(out.sequence_data, in.sequence_data);
  SequenceData& d = *lockSequenceData(&in);
  d.object = 0x01020304;
  uint8_t bytes[36];
  // Checked as bytes on a little-endian layout: 5 and 3 at offsets 4 and 8, the rate as a double
  // at 12, the object at 20 to 23 (low byte 4, high byte 1), and zeros from 24 to 35.
  std::memcpy(bytes, &d, sizeof bytes);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[4], 2);
  EXPECT_EQ(bytes[8], 4);
  for (int i = 24; i < 36; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[20], 4);
  EXPECT_EQ(bytes[23], 1);
  double rate;
  std::memcpy(&rate, bytes + 12, 8);
  EXPECT_EQ(rate, 29.97);
  vphost::handleSuite().host_dispose_handle(in.sequence_data);
}

struct FootageCase {
  const char* name;
  vphost::FieldOrder order;
  bool pulldown;
  AEGP_ItemType type;
  long kind;
};

// Progressive footage gives kind 1, lower field first 2, upper first 3, a composition 4, and upper
// first with pulldown 5. Both rates come back as the host's 29.97.
TEST_F(EffectShell, FootageKindsAndRates) {
  const FootageCase cases[] = {
      {"progressive", vphost::FieldOrder::kProgressive, false, AEGP_ItemType_FOOTAGE, 1},
      {"lower_first", vphost::FieldOrder::kLowerFirst, false, AEGP_ItemType_FOOTAGE, 2},
      {"upper_first", vphost::FieldOrder::kUpperFirst, false, AEGP_ItemType_FOOTAGE, 3},
      {"composition", vphost::FieldOrder::kProgressive, false, AEGP_ItemType_COMP, 4},
      {"pulldown", vphost::FieldOrder::kUpperFirst, true, AEGP_ItemType_FOOTAGE, 5},
  };
  for (const FootageCase& c : cases) {
    AeOptions o;
    o.fieldOrder = c.order;
    o.pulldown = c.pulldown;
    o.sourceType = c.type;
    o.frameRate = 29.97;
    start(o);
    AEGP_SuiteHandler suites(in()->pica_basicP);
    long kind = -1;
    double comp = 0, footage = -1;
    AE_checkCompFootageInfo(in(), &suites, &kind, &comp, &footage);
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_DOUBLE_EQ(comp, 29.97) << c.name;
    EXPECT_DOUBLE_EQ(footage, 29.97) << c.name;
  }
}

// With a native rate of 0, the caller's footage rate is left untouched and the kind is still
// found.
TEST_F(EffectShell, FootageWithoutARateKeepsTheCallersValue) {
  start();
  session_->footageInterpretation().native_fpsF = 0;
  AEGP_SuiteHandler suites(in()->pica_basicP);
  long kind = -1;
  double comp = 0, footage = 12.5;
  AE_checkCompFootageInfo(in(), &suites, &kind, &comp, &footage);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(footage, 12.5);
}

// A solid is neither footage nor a composition. The kind and the footage rate are set to 0 before
// 512 is thrown, and changing the type of such a source returns 0.
TEST_F(EffectShell, OtherSourcesThrow512) {
  AeOptions o;
  o.sourceType = AEGP_ItemType_SOLID;
  start(o);
  AEGP_SuiteHandler suites(in()->pica_basicP);
  long kind = -1;
  double comp = 0, footage = 12.5;
  try {
    AE_checkCompFootageInfo(in(), &suites, &kind, &comp, &footage);
    ADD_FAILURE() << "no throw";
  } catch (int status) {
    EXPECT_EQ(status, 512);
  }
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(footage, 0.0);
  EXPECT_EQ(AE_changeFootageType(in(), &suites, 1), 0);
}

// The modes follow the kinds above. Mode 4 changes nothing and returns 0. Modes 2 and 3 set the
// field order and clear pulldown but keep the field type. Mode 1 makes the footage whole frames
// and clears pulldown.
TEST_F(EffectShell, ChangeFootageTypeByMode) {
  start();
  AEGP_SuiteHandler suites(in()->pica_basicP);
  AEGP_FootageInterp& f = session_->footageInterpretation();
  f.pulldown = 1;
  EXPECT_EQ(AE_changeFootageType(in(), &suites, 4), 0);
  EXPECT_EQ(f.pulldown, 1);
  EXPECT_EQ(AE_changeFootageType(in(), &suites, 2), 1);
  EXPECT_EQ(f.pulldown, 0);
  EXPECT_EQ(f.il.order, AEGP_FieldOrder_LOWER);
  EXPECT_EQ(f.il.type, AEGP_FieldType_FRAME);  // type unchanged
  f.il.type = AEGP_FieldType_INTERLACED;
  EXPECT_EQ(AE_changeFootageType(in(), &suites, 3), 1);
  EXPECT_EQ(f.il.order, AEGP_FieldOrder_UPPER);
  EXPECT_EQ(f.il.type, AEGP_FieldType_INTERLACED);
  f.pulldown = 1;
  EXPECT_EQ(AE_changeFootageType(in(), &suites, 1), 1);
  EXPECT_EQ(f.il.type, AEGP_FieldType_FRAME);
  EXPECT_EQ(f.pulldown, 0);
}

// Each suite the host withholds makes the command that needs it answer a
// status; nothing is thrown out of the entry point.
TEST(EffectShellSuites, AWithheldSuiteIsAStatus) {
  CountingSource source(1, 4, 4);
  vphost::AeEffect effect;
  effect.attach(EntryPointFunc, &EffectRegistration);
  {
    AeOptions o;
    // Without the handle suite, global set-up itself fails with 516.
    o.withheldSuites = {kPFHandleSuite};
    AeSession s(effect, source, o);
    EXPECT_EQ(s.globalSetup(), 516);
  }
  {
    AeOptions o;
    // Without the ANSI suite, set-up succeeds, but the about text and message formatting both
    // return 516.
    o.withheldSuites = {kPFANSISuite};
    AeSession s(effect, source, o);
    EXPECT_EQ(s.globalSetup(), 0);
    std::string about;
    EXPECT_EQ(s.about(about), 516);
    EXPECT_EQ(s.send(PF_Cmd_COMPLETELY_GENERAL, nullptr, const_cast<char*>("x")), 516);
  }
  // Any one of these five missing makes the footage query throw int instead of returning.
  for (const char* suite : {kAEGPPFInterfaceSuite, kAEGPLayerSuite, kAEGPCompSuite, kAEGPItemSuite,
                            kAEGPFootageSuite}) {
    AeOptions o;
    o.withheldSuites = {suite};
    AeSession s(effect, source, o);
    ASSERT_EQ(s.globalSetup(), 0);
    AEGP_SuiteHandler suites(s.inData().pica_basicP);
    long kind = 0;
    double comp = 0, footage = 0;
    EXPECT_THROW(AE_checkCompFootageInfo(&s.inData(), &suites, &kind, &comp, &footage), int) << suite;
  }
  {
    AeOptions o;
    // A host that is not After Effects gives no project suites, so even asking the handler for the
    // layer suite throws int.
    o.host = vphost::AeHostKind::kOther;  // no project suites at all
    AeSession s(effect, source, o);
    ASSERT_EQ(s.globalSetup(), 0);
    EXPECT_NE(s.inData().appl_id, PF_APPL_ID_AFTER_EFFECTS);
    AEGP_SuiteHandler suites(s.inData().pica_basicP);
    EXPECT_THROW(static_cast<void>(suites.LayerSuite5()), int);
  }
}

PF_Err throwsInt(PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*) { throw 42; }
PF_Err throwsMemory(PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*) { throw std::bad_alloc(); }
PF_Err throwsOther(PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*) { throw std::string("?"); }

TEST(EffectShellCommands, NothingIsThrownOutOfTheEntryPoint) {
  PF_InData in{};
  PF_OutData out{};
  struct Case {
    RenderFn render;
    PF_Err status;
  };
  // The entry point turns throws into statuses: an int passes through as itself, bad_alloc becomes
  // 4, and anything else becomes 512.
  for (const Case c : {Case{throwsInt, 42}, Case{throwsMemory, 4}, Case{throwsOther, 512}}) {
    const EffectDefinition e{"E", "E", "E", 0, AboutText::kDescription, {}, c.render};
    EXPECT_EQ(runEffectCommand(e, PF_Cmd_RENDER, &in, &out, nullptr, nullptr, nullptr), c.status);
  }
}

// Each case here is full exactly when the numerator equals the denominator on both axes, which
// includes 2/2 and 0/0. The cases 1/2, 1/4 and -1/1 all fall short.
TEST(EffectShellGates, FullResolutionOnlyWhenBothRatiosAreOne) {
  PF_InData in{};
  struct Case {
    PF_RationalScale x, y;
    bool full;
  };
  for (const Case c : {Case{{1, 1}, {1, 1}, true}, Case{{2, 2}, {1, 1}, true}, Case{{1, 2}, {1, 1}, false},
                       Case{{1, 1}, {1, 4}, false}, Case{{0, 0}, {1, 1}, true}, Case{{-1, 1}, {1, 1}, false}}) {
    in.downsample_x = c.x;
    in.downsample_y = c.y;
    EXPECT_EQ(fullResolution(&in), c.full) << c.x.num << "/" << c.x.den << " " << c.y.num << "/" << c.y.den;
  }
}

TEST(Rects, EmptinessEdgesAndUnion) {
  // The fields are left, top, right and bottom. A rectangle with right equal to left, or top below
  // bottom, counts as empty.
  const PF_LRect r{2, 3, 6, 8};
  EXPECT_FALSE(IsEmptyRect(&r));
  const PF_LRect flat{2, 3, 2, 8}, upside{2, 9, 6, 8};
  EXPECT_TRUE(IsEmptyRect(&flat));
  EXPECT_TRUE(IsEmptyRect(&upside));
  struct Case {
    int x, y;
    bool edge;
  };
  // The edges are inclusive on all four sides: left 2, right 6, top 3 and bottom 8 are edge
  // pixels. An interior point or one outside is not.
  for (const Case c : {Case{2, 5, true}, Case{6, 8, true}, Case{4, 3, true}, Case{4, 5, false}, Case{2, 9, false},
                       Case{7, 3, false}})
    EXPECT_EQ(IsEdgePixel(&r, c.x, c.y), c.edge) << c.x << "," << c.y;
  PF_LRect d = flat;
  // Uniting into an empty destination copies the source. Uniting an empty source leaves the
  // destination as it is.
  UnionLRect(&r, &d);
  EXPECT_EQ(std::memcmp(&d, &r, sizeof d), 0);
  UnionLRect(&upside, &d);
  EXPECT_EQ(std::memcmp(&d, &r, sizeof d), 0);
  const PF_LRect other{-1, 4, 3, 10};
  // A real union takes the outer value of each edge: left -1 and bottom 10 from the new rectangle,
  // top 3 and right 6 from the old.
  UnionLRect(&other, &d);
  EXPECT_EQ(d.left, -1);
  EXPECT_EQ(d.top, 3);
  EXPECT_EQ(d.right, 6);
  EXPECT_EQ(d.bottom, 10);
}

}  // namespace
