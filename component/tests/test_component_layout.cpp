// SPDX-License-Identifier: BSD-2-Clause
// Memory layout that the interfaces fix, on every target the component is
// built for (x86-64 for development, aarch64 as shipped): 64-bit pointers,
// little-endian byte order, IEEE single and double precision evaluated at
// their own precision, the alignment of the library's records (their sizes
// and field offsets are asserted in decoder/decoder_instance.cpp), the
// framework records, and the component's context record, whose size the
// component reports to the framework.  A build for a target where one of
// these does not hold fails to compile.
//
// The tests read the registration record that OMX_ComponentInit hands to
// the framework as bytes: 824 bytes with little-endian words and 64-bit
// pointers at fixed offsets.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "aacd_component.h"
#include "aaclc.h"
#include "component_test_support.h"
#include "fake_framework.h"
#include "vela_framework.h"

namespace {

// ---------------------------------------------------------------------------
// The target.

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian");
static_assert(sizeof(void *) == 8 && sizeof(uintptr_t) == 8, "64-bit pointers");
static_assert(sizeof(VelaMeReservedHandler) == 8, "64-bit function pointers");
static_assert(sizeof(size_t) == 8 && sizeof(int) == 4, "LP64");
// The decoder's arithmetic rounds alike on every target only with IEEE
// formats and operations evaluated in the precision of their type.
static_assert(std::numeric_limits<float>::is_iec559 &&
                  std::numeric_limits<float>::digits == 24,
              "IEEE single precision");
static_assert(std::numeric_limits<double>::is_iec559 &&
                  std::numeric_limits<double>::digits == 53,
              "IEEE double precision");
static_assert(FLT_EVAL_METHOD == 0, "no excess precision");

// ---------------------------------------------------------------------------
// The library's records: 8-byte alignment where they hold pointers, 4-byte
// otherwise, so that they sit in the component's context without padding
// of their own.

static_assert(alignof(aacd_handle) == 8, "aacd_handle");
static_assert(alignof(aacd_input_stream) == 8, "aacd_input_stream");
static_assert(alignof(aacd_pcm_output) == 8, "aacd_pcm_output");
static_assert(alignof(aacd_memory_info) == 4, "aacd_memory_info");
static_assert(alignof(aacd_init_param) == 4, "aacd_init_param");
static_assert(alignof(aacd_decode_param) == 4, "aacd_decode_param");
static_assert(alignof(aacd_stream_info) == 4, "aacd_stream_info");
static_assert(std::is_trivially_copyable<aacd_decode_param>::value &&
                  std::is_standard_layout<aacd_decode_param>::value,
              "plain C records");

// ---------------------------------------------------------------------------
// Framework records.

static_assert(std::is_standard_layout<VelaMeAudioRegistration>::value &&
                  std::is_trivially_copyable<VelaMeAudioRegistration>::value,
              "registration record");
static_assert(offsetof(VelaMeAudioRegistration, component_name) == 0, "");
static_assert(offsetof(VelaMeAudioRegistration, reserved0) == 20, "");
static_assert(offsetof(VelaMeAudioPortDescriptor, direction) == 0, "");
static_assert(offsetof(VelaMeAudioPortDescriptor, coding) == 4, "");
static_assert(offsetof(VelaMeAudioPortDescriptor, buffer_count_min) == 8, "");
static_assert(offsetof(VelaMeAudioPortDescriptor, buffer_size) == 12, "");
static_assert(offsetof(VelaMeAudioPortDescriptor, buffer_count_actual) == 16,
              "");
static_assert(offsetof(VelaMeAudioPortDescriptor, buffer_alignment) == 20, "");
static_assert(offsetof(VelaMeAudioExtensionIndex, index) == 0, "");
static_assert(offsetof(VelaMeAudioExtensionIndex, kind) == 4, "");
static_assert(offsetof(VelaMeAudioExtensionIndex, name) == 8, "");

// Handler slot n at byte 8 n.
static_assert(offsetof(VelaMeAudioHandlerTable, init) == 0 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, deinit) == 1 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, get_parameter) == 2 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, set_parameter) == 3 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, reserved4) == 4 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, reserved5) == 5 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, reserved6) == 6 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, reserved8) == 8 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, reserved10) == 10 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, process) == 11 * 8, "");

static_assert(sizeof(VelaMeAudioBuffers) == 16, "step buffers");
static_assert(offsetof(VelaMeAudioBuffers, output) == 8, "");
static_assert(offsetof(VelaMeAudioContextBase, framework) == 0, "");

// ---------------------------------------------------------------------------
// The component's context record: the framework's part, then the component's
// fields in their fixed order.  The offsets follow from the field types on
// an LP64 target; asserting them keeps the size reported to the framework
// the same on every target.

static_assert(std::is_standard_layout<VelaMeAacdContext>::value, "");
static_assert(alignof(VelaMeAacdContext) == 8, "");
static_assert(sizeof(VelaMeAacdContext) == 1120, "context size");
static_assert(offsetof(VelaMeAacdContext, base) == 0, "");
static_assert(offsetof(VelaMeAacdContext, aac_param) == 24, "");
static_assert(offsetof(VelaMeAacdContext, pcm_param) == 76, "");
static_assert(offsetof(VelaMeAacdContext, pcm_map) == 180, "");
static_assert(offsetof(VelaMeAacdContext, aac_param_new) == 184, "");
static_assert(offsetof(VelaMeAacdContext, pcm_param_new) == 236, "");
static_assert(offsetof(VelaMeAacdContext, pcm_map_new) == 340, "");
static_assert(offsetof(VelaMeAacdContext, size_request) == 344, "");
static_assert(offsetof(VelaMeAacdContext, memory_info) == 372, "");
static_assert(offsetof(VelaMeAacdContext, handle) == 392, "");
static_assert(offsetof(VelaMeAacdContext, init_param) == 408, "");
static_assert(offsetof(VelaMeAacdContext, decode_param) == 436, "");
static_assert(offsetof(VelaMeAacdContext, stream_info) == 844, "");
static_assert(offsetof(VelaMeAacdContext, input) == 920, "");
static_assert(offsetof(VelaMeAacdContext, output) == 968, "");
static_assert(offsetof(VelaMeAacdContext, status) == 1032, "");
static_assert(offsetof(VelaMeAacdContext, frame_samples) == 1036, "");
static_assert(offsetof(VelaMeAacdContext, pcm_buffer) == 1040, "");
static_assert(offsetof(VelaMeAacdContext, pcm_end) == 1056, "");
static_assert(offsetof(VelaMeAacdContext, instance_memory) == 1072, "");
static_assert(offsetof(VelaMeAacdContext, work_memory) == 1080, "");
static_assert(offsetof(VelaMeAacdContext, pcm_memory) == 1088, "");
static_assert(offsetof(VelaMeAacdContext, framework_handle) == 1104, "");
static_assert(offsetof(VelaMeAacdContext, input_mode) == 1112, "");

// ---------------------------------------------------------------------------
// The registration record as bytes.

uint64_t LittleEndianAt(const uint8_t *bytes, size_t offset, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) {
    v |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
  }
  return v;
}

uint64_t Address(const void *p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

using RegistrationImage = aacd_test::ComponentTest;

TEST_F(RegistrationImage, WordsAndPointersAtTheirOffsets) {
  uint8_t image[824];
  static_assert(sizeof image == sizeof(VelaMeAudioRegistration), "");
  std::memcpy(image, &fw().record, sizeof image);

  struct Field {
    size_t offset;
    size_t width;  // 4: u32, 8: pointer
    uint64_t expected;
  };
  const Field fields[] = {
      {16, 4, 3},     // audio decoder
      {40, 4, 1120},  // context size
      {44, 4, 2},     // ports
      // port 0: input, AAC, 1 buffer of 1536 bytes, 1 by default, alignment 0
      {48, 4, 0},
      {52, 4, 21},
      {56, 4, 1},
      {60, 4, 1536},
      {64, 4, 1},
      {68, 4, 0},
      // port 1: output, PCM, 1 buffer of 4096 bytes, 2 by default, 0
      {72, 4, 1},
      {76, 4, 2},
      {80, 4, 1},
      {84, 4, 4096},
      {88, 4, 2},
      {92, 4, 0},
      {816, 8,
       Address(reinterpret_cast<const void *>(&VelaMcComponentRoleEnum))},
  };
  for (const Field &f : fields) {
    EXPECT_EQ(LittleEndianAt(image, f.offset, f.width), f.expected)
        << "offset " << f.offset;
  }
  const auto *name = reinterpret_cast<const char *>(
      static_cast<uintptr_t>(LittleEndianAt(image, 0, 8)));
  const auto *role = reinterpret_cast<const char *>(
      static_cast<uintptr_t>(LittleEndianAt(image, 8, 8)));
  ASSERT_NE(name, nullptr);
  ASSERT_NE(role, nullptr);
  EXPECT_STREQ(name, "OMX.CORVANE.AUDIO.DECODER.AACLC");
  EXPECT_STREQ(role, "audio_decoder.aac");

  const auto *handlers = reinterpret_cast<const uint8_t *>(
      static_cast<uintptr_t>(LittleEndianAt(image, 24, 8)));
  ASSERT_NE(handlers, nullptr);
  EXPECT_EQ(LittleEndianAt(handlers, 0, 8),
            Address(reinterpret_cast<const void *>(&VelaMeAacdInit)));
  EXPECT_EQ(LittleEndianAt(handlers, 11 * 8, 8),
            Address(reinterpret_cast<const void *>(&VelaMeAacdProcess)));
  EXPECT_EQ(LittleEndianAt(handlers, 12 * 8, 8),
            Address(reinterpret_cast<const void *>(&VelaMeAacdPostProcess)));
}

TEST_F(RegistrationImage, ExtensionEntriesAreSixteenBytes) {
  uint8_t image[824];
  std::memcpy(image, &fw().record, sizeof image);
  const auto *table = reinterpret_cast<const uint8_t *>(
      static_cast<uintptr_t>(LittleEndianAt(image, 32, 8)));
  ASSERT_NE(table, nullptr);

  struct Entry {
    uint32_t index;
    uint32_t kind;
    const char *name;
  };
  const Entry entries[] = {
      {0x7F010000u, 1, "OMX.CORVANE.INDEX.PARAM.AUDIO.PORTSETTINGSEVENTMASK"},
      {0x7F010001u, 1, "OMX.CORVANE.INDEX.PARAM.AUDIO.OUTPUTUNIT"},
      {0x7FFFFFFFu, 0, ""},
  };
  for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i) {
    const uint8_t *entry = table + 16 * i;
    EXPECT_EQ(LittleEndianAt(entry, 0, 4), entries[i].index) << "entry " << i;
    EXPECT_EQ(LittleEndianAt(entry, 4, 4), entries[i].kind) << "entry " << i;
    const auto *name = reinterpret_cast<const char *>(
        static_cast<uintptr_t>(LittleEndianAt(entry, 8, 8)));
    ASSERT_NE(name, nullptr) << "entry " << i;
    EXPECT_STREQ(name, entries[i].name) << "entry " << i;
  }
}

}  // namespace
