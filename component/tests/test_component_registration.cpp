// SPDX-License-Identifier: BSD-2-Clause
// Registration with the framework, the role enumeration, the default port
// parameters and the library's memory.
#include <cstring>

#include "component_test_support.h"

namespace aacd_test {
namespace {

// The null check has to come before the framework's registration call, so the test looks at the
// returned code and also at the absence of "Init" among the recorded calls. Exactly two log
// entries are allowed, the entry trace and then the error.
TEST(ComponentRegistration, NullHandleIsRefusedBeforeTheFramework) {
  fake::Reset();
  EXPECT_EQ(OMX_ComponentInit(nullptr), vomx::OMX_ErrorInvalidComponent);
  EXPECT_FALSE(fake::Get().Called("Init"));
  ASSERT_EQ(fake::Get().logs.size(), 2u);
  EXPECT_EQ(fake::Get().logs[0].level, VELA_LOG_TRACE);
  EXPECT_EQ(fake::Get().logs[0].message,
            "[ME][AACD] OMX_ComponentInit_mc_aacd\n");
  EXPECT_EQ(fake::Get().logs[1].level, VELA_LOG_ERROR);
  EXPECT_EQ(fake::Get().logs[1].message,
            "[ME ERR][AACD] OMX_ComponentInit_mc_aacd : Invalid parameter!\n");
  EXPECT_EQ(fake::Get().logs[1].function, "OMX_ComponentInit");
  // The fake's record is shared by the whole test program. A plain TEST has no fixture to clean up
  // after it, so it resets on the way in and on the way out.
  fake::Reset();
}

TEST(ComponentRegistration, FrameworkResultIsReturned) {
  fake::Reset();
  // The injected code differs from the one a null handle gives, so the check below shows that the
  // framework's result is passed on unchanged.
  fake::Get().fail["Init"] = vomx::OMX_ErrorInsufficientResources;
  vomx::OMX_COMPONENTTYPE component = {};
  EXPECT_EQ(OMX_ComponentInit(&component),
            vomx::OMX_ErrorInsufficientResources);
  fake::Reset();
}

using ComponentRecord = ComponentTest;

TEST_F(ComponentRecord, NamesClassSizeAndPorts) {
  const VelaMeAudioRegistration &r = fw().record;
  EXPECT_STREQ(r.component_name, "OMX.CORVANE.AUDIO.DECODER.AACLC");
  EXPECT_STREQ(r.role, "audio_decoder.aac");
  EXPECT_EQ(r.component_class, 3u);
  // Compared with sizeof rather than a number, so the registered size must grow with the
  // structure. A smaller size would leave the last members outside the framework's context.
  EXPECT_EQ(r.context_size, sizeof(VelaMeAacdContext));
  EXPECT_EQ(r.role_enum, &VelaMcComponentRoleEnum);
  ASSERT_EQ(r.port_count, 2u);
  // Each row follows the order of the words array below: direction, coding, minimum count, size,
  // actual count, alignment. Row 1 therefore describes the output port: at least one buffer of
  // size 4096, with two in use.
  const uint32_t expected[2][6] = {{0, 21, 1, 1536, 1, 0},
                                   {1, 2, 1, 4096, 2, 0}};
  for (int port = 0; port < 2; ++port) {
    const VelaMeAudioPortDescriptor &d = r.ports[port];
    const uint32_t words[6] = {d.direction,           d.coding,
                               d.buffer_count_min,    d.buffer_size,
                               d.buffer_count_actual, d.buffer_alignment};
    for (int w = 0; w < 6; ++w) {
      EXPECT_EQ(words[w], expected[port][w])
          << "port " << port << " word " << w;
    }
  }
  // The framework handle of every buffer and event call is the one handed
  // to the Init handler: the core's handle.
  EXPECT_EQ(fw().component, &component_);
  EXPECT_EQ(ctx_->framework_handle, &component_);
  for (void *handle : fw().handles) EXPECT_EQ(handle, &component_);
}

TEST_F(ComponentRecord, HandlerSlotsInOrder) {
  const VelaMeAudioHandlerTable *t = fw().record.handlers;
  // Stops the test on a null table, because each check below dereferences it.
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->init, &VelaMeAacdInit);
  EXPECT_EQ(t->deinit, &VelaMeAacdDeInit);
  EXPECT_EQ(t->get_parameter, &VelaMeAacdGetParameter);
  EXPECT_EQ(t->set_parameter, &VelaMeAacdSetParameter);
  EXPECT_EQ(t->setup, &VelaMeAacdSetup);
  EXPECT_EQ(t->flush, &VelaMeAacdFlush);
  EXPECT_EQ(t->process, &VelaMeAacdProcess);
  EXPECT_EQ(t->post_process, &VelaMeAacdPostProcess);
  // The reserved slots must be null as well, so a handler that slips into a neighbouring slot is
  // caught here too.
  for (VelaMeReservedHandler empty : {t->reserved4, t->reserved5, t->reserved6,
                                      t->reserved8, t->reserved10}) {
    EXPECT_EQ(empty, nullptr);
  }
}

TEST_F(ComponentRecord, ExtensionIndicesEndWithTheTerminator) {
  // Stops on a wrong count, since the checks below index the list directly. The list is two vendor
  // entries and one closing entry with index 0x7FFFFFFF, kind 0 and an empty name.
  ASSERT_EQ(fw().extensions.size(), 3u);
  EXPECT_EQ(fw().extensions[0].index, 0x7F010000u);
  EXPECT_EQ(fw().extensions[0].kind, 1u);
  EXPECT_STREQ(fw().extensions[0].name,
               "OMX.CORVANE.INDEX.PARAM.AUDIO.PORTSETTINGSEVENTMASK");
  EXPECT_EQ(fw().extensions[1].index, 0x7F010001u);
  EXPECT_EQ(fw().extensions[1].kind, 1u);
  EXPECT_STREQ(fw().extensions[1].name,
               "OMX.CORVANE.INDEX.PARAM.AUDIO.OUTPUTUNIT");
  EXPECT_EQ(fw().extensions[2].index, 0x7FFFFFFFu);
  EXPECT_EQ(fw().extensions[2].kind, 0u);
  EXPECT_STREQ(fw().extensions[2].name, "");
  // The component's own handlers do not serve the vendor indices.
  uint8_t structure[64] = {};
  // The loop includes the closing entry, so its index too must be refused by both handlers.
  for (const auto &e : fw().extensions) {
    const auto index = static_cast<vomx::OMX_INDEXTYPE>(e.index);
    EXPECT_EQ(VelaMeAacdGetParameter(base(), index, structure),
              vomx::OMX_ErrorUnsupportedIndex);
    EXPECT_EQ(VelaMeAacdSetParameter(base(), index, structure),
              vomx::OMX_ErrorUnsupportedIndex);
  }
}

TEST(ComponentIdentification, BannerNamesTheComponent) {
  // Only the presence of the name and of the word "build" is required, so the rest of the banner
  // may change without breaking the test.
  EXPECT_NE(std::strstr(vela_mc_aacd_idstrings, AACD_COMPONENT_NAME), nullptr);
  EXPECT_NE(std::strstr(vela_mc_aacd_idstrings, "build"), nullptr);
}

// One call of the role enumeration and its outcome. The expected result also decides which of the
// buffer checks in the test body runs.
struct RoleCase {
  bool null_role;
  uint32_t index;
  vomx::OMX_ERRORTYPE result;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// RoleCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RoleCase &c, std::ostream *os) {
  *os << (c.null_role ? "null role, index " : "role, index ") << c.index;
}

class ComponentRoleEnum : public ::testing::TestWithParam<RoleCase> {};

TEST_P(ComponentRoleEnum, Result) {
  fake::Reset();
  const RoleCase &c = GetParam();
  uint8_t role[32];
  // The fill value is neither zero nor a character of the role name, so an untouched byte can be
  // told from a written one.
  std::memset(role, 0xAA, sizeof(role));
  uint8_t *pointer = c.null_role ? nullptr : role;
  EXPECT_EQ(VelaMcComponentRoleEnum(nullptr, pointer, c.index), c.result);
  if (c.result == vomx::OMX_ErrorNone) {
    EXPECT_STREQ(reinterpret_cast<char *>(role), "audio_decoder.aac");
    // "audio_decoder.aac" is 17 characters, 18 bytes with its terminator. These fill role[0] to
    // role[17], and role[18] is the first byte that must keep the fill.
    EXPECT_EQ(role[18], 0xAA) << "more than 18 bytes written";
  } else {
    // A refused call must not write even an empty string. For a null role the array was not passed
    // at all, so the check holds by itself.
    EXPECT_EQ(role[0], 0xAA);
  }
  char expected[96];
  // The pointer differs from run to run, so the expected line is built here with the same %p. The
  // index is printed as a signed number: 0xFFFFFFFF appears as -1.
  std::snprintf(expected, sizeof(expected),
                "[ME] VelaMcComponentRoleEnum_mc_aacd : strRole = %p, nIndex = "
                "%d\n",
                static_cast<void *>(pointer), static_cast<int>(c.index));
  EXPECT_TRUE(fake::Get().Logged(VELA_LOG_TRACE, expected));
  // Comparing with null_role tests both directions: the error line must be there for a null role
  // and must be absent otherwise. Running past the last role is a normal end of the enumeration
  // and does not log it.
  EXPECT_EQ(
      fake::Get().Logged(
          VELA_LOG_ERROR,
          "[ME ERR] VelaMcComponentRoleEnum_mc_aacd : Invalid parameter!\n"),
      c.null_role);
  fake::Reset();
}

// Only index 0 with a buffer succeeds. The last case has two reasons to be refused, and
// BadParameter shows that the null pointer takes precedence over the index.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentRoleEnum,
    ::testing::Values(RoleCase{false, 0, vomx::OMX_ErrorNone},
                      RoleCase{false, 1, vomx::OMX_ErrorNoMore},
                      RoleCase{false, 0xFFFFFFFF, vomx::OMX_ErrorNoMore},
                      RoleCase{true, 0, vomx::OMX_ErrorBadParameter},
                      RoleCase{true, 1, vomx::OMX_ErrorBadParameter}));

using ComponentInit = ComponentTest;

TEST_F(ComponentInit, DefaultInputPortParameters) {
  const vomx::OMX_AUDIO_PARAM_AACPROFILETYPE &a = ctx_->aac_param;
  // The structure has 13 members of four bytes each, 13 x 4 = 52, so an added or widened member
  // would show up here.
  EXPECT_EQ(a.nSize, 52u);
  EXPECT_EQ(a.nVersion.s.nVersionMajor, 1);
  EXPECT_EQ(a.nVersion.s.nVersionMinor, 1);
  EXPECT_EQ(a.nVersion.s.nRevision, 2);
  EXPECT_EQ(a.nVersion.s.nStep, 0);
  EXPECT_EQ(a.nPortIndex, 0u);
  EXPECT_EQ(a.nChannels, 2u);
  EXPECT_EQ(a.nSampleRate, 48000u);
  EXPECT_EQ(a.nBitRate, 0u);
  EXPECT_EQ(a.nAudioBandWidth, 0u);
  EXPECT_EQ(a.nFrameLength, 1024u);
  EXPECT_EQ(a.nAACtools, 0xFu);
  EXPECT_EQ(a.nAACERtools, 0u);
  EXPECT_EQ(a.eAACProfile, vomx::OMX_AUDIO_AACObjectLC);
  EXPECT_EQ(a.eAACStreamFormat, vomx::OMX_AUDIO_AACStreamFormatMP2ADTS);
  EXPECT_EQ(a.eChannelMode, vomx::OMX_AUDIO_ChannelModeStereo);
  // Output port: the framework's PCM defaults for port 1 and their map.
  EXPECT_EQ(ctx_->pcm_param.nPortIndex, 1u);
  EXPECT_EQ(ctx_->pcm_param.nChannels, 2u);
  EXPECT_EQ(ctx_->pcm_map, VELA_MAP_STEREO);
}

TEST_F(ComponentInit, AllocatesFourBuffersInOrder) {
  // The entries are indexed below, so a wrong count has to end the test first.
  ASSERT_EQ(fw().allocations.size(), 4u);
  const uint32_t sizes[4] = {AACD_INSTANCE_SIZE_NO_DRC, AACD_WORK_SIZE,
                             AACD_PCM_BUFFER_SIZE, AACD_PCM_BUFFER_SIZE};
  // The two PCM buffers have the same size, so only comparing pointers by position can reveal that
  // they were swapped.
  void *const pointers[4] = {ctx_->instance_memory, ctx_->work_memory,
                             ctx_->pcm_memory[0], ctx_->pcm_memory[1]};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fw().allocations[i].size, sizes[i]) << i;
    // The alignment is passed as a power of two: 4 stands for 1 << 4 = 16 bytes.
    EXPECT_EQ(fw().allocations[i].alignment_log2, 4u) << i;
    EXPECT_EQ(fw().allocations[i].pointer, pointers[i]) << i;
  }
  // The size query uses the same four settings that Setup later hands to the library. They must
  // stay in step: the instance is allocated at the size without DRC, which has no room for the DRC
  // state.
  EXPECT_EQ(ctx_->size_request.memory_mode, 1);
  EXPECT_EQ(ctx_->size_request.reserved0, 1);
  EXPECT_EQ(ctx_->size_request.reserved1, 0);
  EXPECT_EQ(ctx_->size_request.drc_enable, 0);
  EXPECT_EQ(ctx_->memory_info.pcm_size[0], 4096u);
}

// The entry trace has an empty text and is identified by its function name. The line number is
// only required to be positive, because it moves with edits to the source.
TEST_F(ComponentInit, EveryRoutineLogsItsEntry) {
  for (const char *function : {"VelaMeAacdInit", "VelaMeAacdAllocMemory"}) {
    const std::vector<fake::LogEntry> entries = fw().LogsOf(function);
    ASSERT_EQ(entries.size(), 1u) << function;
    EXPECT_EQ(entries[0].level, VELA_LOG_TRACE);
    EXPECT_EQ(entries[0].message, "");
    EXPECT_GT(entries[0].line, 0);
  }
}

TEST_F(ComponentInit, DeInitFreesEverythingOnceAndTwiceIsHarmless) {
  // The pointers are copied first because DeInit clears the context's members, and the list of
  // frees is compared with them afterwards.
  void *const pointers[4] = {ctx_->instance_memory, ctx_->work_memory,
                             ctx_->pcm_memory[0], ctx_->pcm_memory[1]};
  EXPECT_EQ(VelaMeAacdDeInit(base()), vomx::OMX_ErrorNone);
  EXPECT_EQ(fw().frees, std::vector<void *>(pointers, pointers + 4));
  EXPECT_TRUE(fw().live.empty());
  EXPECT_EQ(ctx_->instance_memory, nullptr);
  EXPECT_EQ(ctx_->pcm_memory[1], nullptr);
  // The second call finds null members, so it succeeds without another free and the count stays at
  // four.
  EXPECT_EQ(VelaMeAacdDeInit(base()), vomx::OMX_ErrorNone);
  EXPECT_EQ(fw().frees.size(), 4u);
}

// A failing free does not leave the remaining buffers behind: all four are
// freed and the first failure is reported.
TEST_F(ComponentInit, FailingFreeStillFreesTheRest) {
  for (int failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    fake::Reset();
    ASSERT_EQ(OMX_ComponentInit(&component_), vomx::OMX_ErrorNone);
    // The context is fetched again in each round, because after the reset the framework may hand
    // out a different one.
    ctx_ = AacdContextOf(fw().ctx);
    fw().free_fail_call = failing;
    fw().free_fail_code = vomx::OMX_ErrorIncorrectStateOperation;
    EXPECT_EQ(VelaMeAacdDeInit(base()), vomx::OMX_ErrorIncorrectStateOperation);
    // The refused call is recorded too: four attempts, three of them successful, leave 4 - 3 = 1
    // live buffer. Its pointer is cleared in the context all the same.
    EXPECT_EQ(fw().frees.size(), 4u);
    EXPECT_EQ(fw().live.size(), 1u);  // only the refused one remains
    EXPECT_EQ(ctx_->instance_memory, nullptr);
    EXPECT_EQ(ctx_->work_memory, nullptr);
    EXPECT_EQ(ctx_->pcm_memory[0], nullptr);
    EXPECT_EQ(ctx_->pcm_memory[1], nullptr);
  }
  fake::Reset();  // releases the refused buffer
}

// Init on a context of its own, so that failures can be injected before it.
class ComponentInitFailure : public ::testing::Test {
 protected:
  // The context member has no initialiser of its own. Zeroing it gives Init null buffer pointers,
  // so the checks for null after a failure start from a known state.
  void SetUp() override {
    fake::Reset();
    hooks::Reset();
    std::memset(&ctx_, 0, sizeof(ctx_));
  }
  void TearDown() override {
    fake::Reset();
    hooks::Reset();
  }
  // Calls the handler directly, without registration. The address of a plain int serves as the
  // framework handle, since the tests only compare it.
  vomx::OMX_ERRORTYPE Init() { return VelaMeAacdInit(&ctx_.base, &handle_); }
  // Looks at both sides: the fake must hold no live buffer and the context no pointer. A pointer
  // left behind would make a later DeInit free the buffer a second time.
  void ExpectNothingHeld() {
    EXPECT_TRUE(fake::Get().live.empty());
    EXPECT_EQ(ctx_.instance_memory, nullptr);
    EXPECT_EQ(ctx_.work_memory, nullptr);
    EXPECT_EQ(ctx_.pcm_memory[0], nullptr);
    EXPECT_EQ(ctx_.pcm_memory[1], nullptr);
  }
  VelaMeAacdContext ctx_;
  int handle_ = 0;
};

TEST_F(ComponentInitFailure, PcmDefaultsFailureAllocatesNothing) {
  fake::Get().fail["InitPcmMode"] = vomx::OMX_ErrorUndefined;
  EXPECT_EQ(Init(), vomx::OMX_ErrorUndefined);
  EXPECT_FALSE(fake::Get().Called("AllocateBuffer"));
  // The handle is stored before the step that fails, so it is set even though Init returned an
  // error.
  EXPECT_EQ(ctx_.framework_handle, &handle_);
}

TEST_F(ComponentInitFailure, SizeQueryFailureIsAHardwareError) {
  // The library's own error code must not leak out: Init turns it into a hardware error, before
  // any buffer is requested.
  hooks::Get().memory_size_result = AACD_ERROR;
  EXPECT_EQ(Init(), vomx::OMX_ErrorHardware);
  EXPECT_FALSE(fake::Get().Called("AllocateBuffer"));
  ExpectNothingHeld();
}

TEST_F(ComponentInitFailure, AllocationFailureReleasesWhatWasObtained) {
  for (int failing = 0; failing < 4; ++failing) {
    SCOPED_TRACE(failing);
    fake::Reset();
    fake::Get().allocate_fail_call = failing;
    fake::Get().allocate_fail_code = vomx::OMX_ErrorInsufficientResources;
    EXPECT_EQ(Init(), vomx::OMX_ErrorInsufficientResources);
    // The failing call counts as a call. With failing = 2 the third request fails, which makes
    // three allocations and two frees.
    EXPECT_EQ(fake::Get().Count("AllocateBuffer"), failing + 1);
    EXPECT_EQ(fake::Get().Count("FreeBuffer"), failing);
    ExpectNothingHeld();
  }
}

TEST_F(ComponentInitFailure, NullBufferIsInsufficientResources) {
  for (int null_call = 0; null_call < 4; ++null_call) {
    SCOPED_TRACE(null_call);
    fake::Reset();
    fake::Get().allocate_null_call = null_call;
    EXPECT_EQ(Init(), vomx::OMX_ErrorInsufficientResources);
    // Unlike a failing call, a null pointer does not end the sequence: whichever request returns
    // it, all four are made, and the three real buffers are then freed.
    EXPECT_EQ(fake::Get().Count("AllocateBuffer"), 4);
    EXPECT_EQ(fake::Get().Count("FreeBuffer"), 3);
    ExpectNothingHeld();
  }
}

}  // namespace
}  // namespace aacd_test
