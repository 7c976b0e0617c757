// SPDX-License-Identifier: BSD-2-Clause
// Decoder instance: memory sizes, initialisation (what it clears, sets and
// clamps), the error factor and handle validation, the memory helpers, and
// the library's promise of no writable static data.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "aacd_state.h"
#include "adts_split.h"
#include "decoder_instance.h"
#include "elf_file.h"
#include "test_files.h"

namespace {

constexpr size_t kGuardBytes = 64;
constexpr uint8_t kInstanceFill = 0xAB;
constexpr uint8_t kWorkFill = 0xCD;

// Caller memory: 8-byte aligned blocks, larger than asked for so that
// writes past the reported sizes show up in the guard bytes.
struct CallerMemory {
  CallerMemory()
      : instance((AACD_INSTANCE_SIZE_DRC + kGuardBytes) / 8),
        work((AACD_WORK_SIZE + kGuardBytes) / 8) {
    Fill();
    handle.instance = instance.data();
    handle.work = work.data();
  }
  void Fill() {
    std::memset(instance.data(), kInstanceFill, instance.size() * 8);
    std::memset(work.data(), kWorkFill, work.size() * 8);
  }
  uint8_t *instance_bytes() {
    return reinterpret_cast<uint8_t *>(instance.data());
  }
  uint8_t *work_bytes() { return reinterpret_cast<uint8_t *>(work.data()); }
  aacd_instance *inst() {
    return reinterpret_cast<aacd_instance *>(instance.data());
  }
  aacd_dec_state &state() { return inst()->state; }

  std::vector<uint64_t> instance;
  std::vector<uint64_t> work;
  aacd_handle handle{};
};

aacd_init_param Param(int16_t memory_mode = 1, int16_t drc_enable = 0) {
  aacd_init_param p{};
  p.memory_mode = memory_mode;
  p.drc_enable = drc_enable;
  return p;
}

bool AllBytes(const uint8_t *p, size_t n, uint8_t value) {
  for (size_t i = 0; i < n; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

TEST(MemorySize, InstanceSizeFollowsModeAndDrc) {
  struct Case {
    int16_t memory_mode, drc_enable;
    uint32_t instance_size;
  };
  const Case cases[] = {
      {1, 0, 36460}, {1, 1, 37536}, {1, -3, 37536},
      {0, 0, 37536}, {2, 0, 37536}, {-1, 1, 37536},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << c.memory_mode << " drc " << c.drc_enable);
    aacd_memory_info info{};
    const aacd_init_param p = Param(c.memory_mode, c.drc_enable);
    ASSERT_EQ(aacd_GetMemorySize(&p, &info), AACD_OK);
    EXPECT_EQ(info.instance_size, c.instance_size);
    EXPECT_EQ(info.work_size, 28680u);
    EXPECT_EQ(info.input_size, 1536u);
    EXPECT_EQ(info.pcm_size[0], 4096u);
    EXPECT_EQ(info.pcm_size[1], 4096u);
  }
  aacd_memory_info info{};
  const aacd_init_param p = Param();
  EXPECT_EQ(aacd_GetMemorySize(nullptr, &info), AACD_INVALID_HANDLE);
  EXPECT_EQ(aacd_GetMemorySize(&p, nullptr), AACD_INVALID_HANDLE);
  EXPECT_EQ(aacd_GetVersion(), 0x300);
}

// One decode call's outcome, as a caller sees it.
struct Outcome {
  int32_t result = -1;
  uint32_t error = 0;
  uint32_t pcm_bytes = 0;
  uint16_t pce_adopted = 0;
  std::vector<uint8_t> pcm;  // both channels

  bool operator==(const Outcome &o) const {
    return result == o.result && error == o.error && pcm_bytes == o.pcm_bytes &&
           pce_adopted == o.pce_adopted && pcm == o.pcm;
  }
};

// The first frames of a stream whose first frame carries a PCE (channel
// configuration 0), each handed over whole or, in raw mode, without its
// header and with the header's rate.
std::vector<Outcome> DecodeFirstFrames(CallerMemory *m, bool raw,
                                       size_t count) {
  const std::vector<uint8_t> stream = testfiles::ReadFile(
      std::string(AACLC_TEST_STREAMS) + "/pce_stereo_48000.aac");
  std::vector<Outcome> outcomes;
  std::vector<uint8_t> pcm[2];
  for (const adts::Frame &f : adts::SplitStream(stream).frames) {
    if (outcomes.size() == count) break;
    const size_t skip = raw ? f.header.header_bytes() : 0;
    for (auto &channel : pcm) channel.assign(4096, 0x5A);
    void *buffers[2] = {pcm[0].data(), pcm[1].data()};
    void *ends[2] = {nullptr, nullptr};
    aacd_decode_param param{};
    param.sampling_rate =
        aacdec::AdtsSamplingRate(f.header.sampling_frequency_index);
    aacd_input_stream input{};
    input.data = stream.data() + f.offset + skip;
    input.size = static_cast<uint32_t>(f.length - skip);
    input.pcm = buffers;
    input.pcm_capacity = 4096;
    aacd_stream_info info{};
    aacd_pcm_output output{};
    output.pcm_end = ends;
    Outcome o;
    o.result = aacd_Decode(&m->handle, &param, &input, &info, &output);
    o.error = aacd_GetErrorFactor(&m->handle);
    o.pcm_bytes = output.pcm_bytes;
    o.pce_adopted = info.pce_adopted;
    for (const auto &channel : pcm) {
      o.pcm.insert(o.pcm.end(), channel.begin(), channel.end());
    }
    outcomes.push_back(o);
  }
  return outcomes;
}

// What initialisation sets up, seen through decoding: the first two frames
// are start-up frames, the configured PCM width and input mode are used, a
// PCE in the stream is adopted unless the caller said to ignore it, and
// initialising again forgets all history (overlap, program, layout, rate,
// start-up count), so the same frames give the same output again.
TEST(Init, EveryInitialisationStartsTheSameFreshDecoder) {
  struct Case {
    const char *name;
    uint16_t pcm_32bit, raw_input;
    int16_t ignore_stream_pce;
  };
  const Case cases[] = {
      {"ADTS, 16-bit", 0, 0, 0},
      {"raw, 32-bit", 1, 1, 0},
      {"ADTS, stream PCE ignored", 0, 0, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CallerMemory m;
    aacd_init_param p = Param();
    p.pcm_32bit = c.pcm_32bit;
    p.raw_input = c.raw_input;
    p.ignore_stream_pce = c.ignore_stream_pce;
    ASSERT_EQ(aacd_Init(&m.handle, &p), AACD_OK);
    const std::vector<Outcome> first = DecodeFirstFrames(&m, c.raw_input, 4);
    ASSERT_EQ(first.size(), 4u);
    for (size_t i = 0; i < first.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(first[i].result, i < 2 ? AACD_WARNING : AACD_OK);
      EXPECT_EQ(first[i].error, i < 2 ? AACD_WARN_STARTUP : 0u);
      EXPECT_EQ(first[i].pcm_bytes, c.pcm_32bit ? 4096u : 2048u);
    }
    EXPECT_EQ(first[0].pce_adopted, c.ignore_stream_pce != 0 ? 0 : 1);

    ASSERT_EQ(aacd_Init(&m.handle, &p), AACD_OK);
    EXPECT_TRUE(DecodeFirstFrames(&m, c.raw_input, 4) == first);
  }
}

TEST(Init, ClearsExactlyTheConfiguredMemory) {
  struct Case {
    const char *name;
    int16_t memory_mode, drc_enable;
    size_t cleared;
  };
  const Case cases[] = {
      {"without DRC", 1, 0, AACD_INSTANCE_SIZE_NO_DRC},
      {"with DRC", 1, 1, AACD_INSTANCE_SIZE_DRC},
      {"largest size", 0, 0, AACD_INSTANCE_SIZE_DRC},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CallerMemory m;
    const aacd_init_param p = Param(c.memory_mode, c.drc_enable);
    ASSERT_EQ(aacd_Init(&m.handle, &p), AACD_OK);
    // Nothing beyond the reported size is touched (the DRC state of a small
    // instance lies outside the caller's memory).
    EXPECT_TRUE(AllBytes(m.instance_bytes() + c.cleared,
                         m.instance.size() * 8 - c.cleared, kInstanceFill));
    EXPECT_TRUE(AllBytes(m.work_bytes(), AACD_WORK_SIZE, 0));
    EXPECT_TRUE(AllBytes(m.work_bytes() + AACD_WORK_SIZE,
                         m.work.size() * 8 - AACD_WORK_SIZE, kWorkFill));
  }
}

TEST(Init, RejectsUnusableArguments) {
  const aacd_init_param p = Param();
  EXPECT_EQ(aacd_Init(nullptr, &p), AACD_INVALID_HANDLE);

  struct Case {
    const char *name;
    size_t instance_shift;  // bytes added to the instance pointer
    bool null_instance;
  };
  for (const Case &c : {Case{"null instance", 0, true},
                        Case{"instance 4-byte aligned", 4, false},
                        Case{"instance 1-byte aligned", 1, false}}) {
    SCOPED_TRACE(c.name);
    CallerMemory m;
    m.handle.instance =
        c.null_instance ? nullptr : m.instance_bytes() + c.instance_shift;
    EXPECT_EQ(aacd_Init(&m.handle, &p), AACD_INVALID_HANDLE);
    EXPECT_EQ(aacd_GetErrorFactor(&m.handle), AACD_INVALID_HANDLE);
    EXPECT_TRUE(
        AllBytes(m.instance_bytes(), m.instance.size() * 8, kInstanceFill));
  }

  // A missing parameter record is stored as an argument error and leaves an
  // initialised instance as it was: decoding goes on past the start-up
  // frames, from the history it had.
  CallerMemory m;
  ASSERT_EQ(aacd_Init(&m.handle, &p), AACD_OK);
  const std::vector<Outcome> through = DecodeFirstFrames(&m, false, 4);
  ASSERT_EQ(aacd_Init(&m.handle, &p), AACD_OK);
  ASSERT_EQ(DecodeFirstFrames(&m, false, 2).size(), 2u);
  EXPECT_EQ(aacd_Init(&m.handle, nullptr), AACD_ERROR);
  EXPECT_EQ(aacd_GetErrorFactor(&m.handle), AACD_ERR_ARGUMENT);
  const std::vector<Outcome> after = DecodeFirstFrames(&m, false, 4);
  ASSERT_EQ(after.size(), 4u);
  // Frames 0 and 1 again, now after two completed frames: no start-up
  // warning.
  EXPECT_EQ(after[0].result, AACD_OK);
  EXPECT_EQ(after[1].result, AACD_OK);
  EXPECT_EQ(after[2].pcm, through[2].pcm);

  // Unusable work memory: the instance is cleared and left uninitialised.
  for (void *work : {static_cast<void *>(nullptr),
                     static_cast<void *>(m.work_bytes() + 4)}) {
    m.Fill();
    m.handle.work = work;
    EXPECT_EQ(aacd_Init(&m.handle, &p), AACD_ERROR);
    EXPECT_EQ(m.inst()->error_factor, AACD_ERR_ARGUMENT);
    EXPECT_EQ(m.inst()->initialised, 0);
    EXPECT_TRUE(AllBytes(m.instance_bytes() + 8, 64, 0));
    EXPECT_EQ(aacd_GetErrorFactor(&m.handle), AACD_ERR_NOT_INITIALISED);
  }
}

TEST(ErrorFactor, ReportsAndStoresNotInitialised) {
  EXPECT_EQ(aacd_GetErrorFactor(nullptr), AACD_INVALID_HANDLE);
  CallerMemory m;
  std::memset(m.instance_bytes(), 0, m.instance.size() * 8);
  EXPECT_EQ(aacd_GetErrorFactor(&m.handle), AACD_ERR_NOT_INITIALISED);
  EXPECT_EQ(m.inst()->error_factor, AACD_ERR_NOT_INITIALISED);
  // Any value other than 1 means "not initialised".
  m.inst()->initialised = 2;
  m.inst()->error_factor = AACD_WARN_CRC;
  EXPECT_EQ(aacd_GetErrorFactor(&m.handle), AACD_ERR_NOT_INITIALISED);

  const aacd_init_param p = Param();
  ASSERT_EQ(aacd_Init(&m.handle, &p), AACD_OK);
  EXPECT_EQ(aacd_GetErrorFactor(&m.handle), 0u);
  m.inst()->error_factor = AACD_WARN_CRC;
  EXPECT_EQ(aacd_GetErrorFactor(&m.handle), AACD_WARN_CRC);
  EXPECT_EQ(aacd_GetErrorFactor(&m.handle), AACD_WARN_CRC);  // unchanged
  // The work pointer is not needed to read the error factor.
  m.handle.work = nullptr;
  EXPECT_EQ(aacd_GetErrorFactor(&m.handle), AACD_WARN_CRC);
}

TEST(Helpers, ArgumentCheckAndMemoryFunctions) {
  alignas(8) uint8_t block[32] = {};
  struct CheckCase {
    const void *value;
    uintptr_t mask;
    int32_t expect;
  };
  const CheckCase checks[] = {
      {nullptr, 0, 1},   {block, 0, 0},     {block + 1, 0, 0},
      {block + 1, 1, 1}, {block + 2, 1, 0}, {block + 2, 3, 1},
      {block + 4, 3, 0}, {block + 4, 7, 1}, {block + 8, 7, 0},
      {nullptr, 7, 1},
  };
  for (const CheckCase &c : checks) {
    EXPECT_EQ(aacd_ArgumentNullCheck(c.value, c.mask), c.expect)
        << c.value << " mask " << c.mask;
  }

  // Fill and copy: nothing happens for a null pointer or count <= 0.
  std::memset(block, 0x11, sizeof block);
  aacd_ComMemSet(block, 0x22, 0);
  aacd_ComMemSet(block, 0x22, -5);
  aacd_ComMemSet(nullptr, 0x22, 8);
  EXPECT_TRUE(AllBytes(block, sizeof block, 0x11));
  aacd_ComMemSet(block + 3, 0x1FF, 5);  // the value is taken as a byte
  EXPECT_TRUE(AllBytes(block + 3, 5, 0xFF));
  EXPECT_EQ(block[2], 0x11);
  EXPECT_EQ(block[8], 0x11);
  std::memset(block, 0x11, sizeof block);
  const uint8_t src[4] = {1, 2, 3, 4};
  aacd_ComMemCpy(block, src, 4);
  aacd_ComMemCpy(block + 4, nullptr, 4);
  aacd_ComMemCpy(nullptr, src, 4);
  aacd_ComMemCpy(block + 4, src, -1);
  EXPECT_EQ(std::memcmp(block, src, 4), 0);
  EXPECT_EQ(block[4], 0x11);

  // The typed clears fill 4, 4 and 2 bytes per element.
  float f[4] = {1, 2, 3, 4};
  int32_t i[4] = {1, 2, 3, 4};
  int16_t h[4] = {1, 2, 3, 4};
  aacd_fltclr(f, 3);
  aacd_intclr(i, 2);
  aacd_shortclr(h, 1);
  aacd_fltclr(f + 3, 0);
  aacd_intclr(i + 2, -1);
  aacd_shortclr(nullptr, 4);
  EXPECT_EQ(f[2], 0.0f);
  EXPECT_EQ(f[3], 4.0f);
  EXPECT_EQ(i[1], 0);
  EXPECT_EQ(i[2], 3);
  EXPECT_EQ(h[0], 0);
  EXPECT_EQ(h[1], 2);

  // Program selection and DRC settings on a state without DRC.
  auto state = std::make_unique<aacd_dec_state>();
  aacd_decoder_selectProgram(state.get(), 9);
  EXPECT_EQ(state->selected_program, 9);
  aacd_decoder_setDrc(100, 100, state.get(), 0.5f, 0.5f);  // no DRC: no-op
  aacd_decoder_selectProgram(nullptr, 1);
  aacd_decoder_setDrc(100, 100, nullptr, 0.5f, 0.5f);
  aacd_decoder_init(nullptr);
}

// ---------------------------------------------------------------------------
// No writable static data: only the C runtime's own bookkeeping may live in
// .data and .bss (or thread-local sections) of the built library.

bool IsWritableDataSection(const std::string &name) {
  auto starts = [&](const char *prefix) {
    return name.compare(0, std::strlen(prefix), prefix) == 0;
  };
  if (starts(".data.rel.ro")) return false;  // relocations only, then RO
  return name == ".data" || name == ".bss" || starts(".data.") ||
         starts(".bss.") || starts(".tdata") || starts(".tbss");
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

TEST(StaticData, LibraryHasNoWritableStaticData) {
  // The sanitizer adds its own writable metadata for every global.
  if (kSanitized) GTEST_SKIP() << "sanitizer build";
  const ElfFile elf(AACLC_LIBRARY_FILE);
  ASSERT_TRUE(elf.valid()) << AACLC_LIBRARY_FILE;
  const std::vector<Elf64_Shdr> &sections = elf.sections();

  // The C runtime contributes __dso_handle and a "done" flag: a few bytes.
  std::set<size_t> writable;
  for (size_t i = 0; i < sections.size(); ++i) {
    const std::string name = elf.section_name(sections[i]);
    if (!IsWritableDataSection(name)) continue;
    writable.insert(i);
    EXPECT_LE(sections[i].sh_size, 16u) << name << " holds library data";
  }

  // Prefer the full symbol table; a stripped library still has .dynsym.
  const Elf64_Shdr *symtab = elf.find(SHT_SYMTAB);
  if (symtab == nullptr) symtab = elf.find(SHT_DYNSYM);
  ASSERT_NE(symtab, nullptr);
  const std::set<std::string> runtime = {"__dso_handle", "__TMC_END__",
                                         "completed.0", "completed.1"};
  int own_symbols = 0;
  for (const ElfFile::Symbol &s : elf.symbols(*symtab)) {
    const int type = ELF64_ST_TYPE(s.sym.st_info);
    if (type != STT_OBJECT && type != STT_TLS) continue;
    if (writable.count(s.sym.st_shndx) == 0) continue;
    if (s.name.empty() || runtime.count(s.name) != 0) continue;
    ADD_FAILURE() << "writable static data: " << s.name << " in "
                  << elf.section_name(sections[s.sym.st_shndx]);
    ++own_symbols;
  }
  EXPECT_EQ(own_symbols, 0);
}

}  // namespace
