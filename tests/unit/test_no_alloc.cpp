// SPDX-License-Identifier: BSD-2-Clause
// The library allocates nothing: the caller's instance and work memory are
// all it uses.  This program interposes the C allocator and operator new
// with counters that are armed only while a library call runs, and decodes
// streams that reach every tool and the main error paths.  It also checks
// that the shared library does not import an allocator at all, which covers
// paths no stream reaches.
#include <elf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "aaclc.h"
#include "adts_split.h"

#if defined(__SANITIZE_ADDRESS__)
#define AACLC_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test gets its own nested #if because a preprocessor without __has_feature could not
// parse the call, even behind a defined() check on the same line.
#define AACLC_TEST_ASAN 1
#endif
#endif

namespace {
// Both atomics start from constants, so an allocator call made before main, during static
// initialisation, already finds the counter disarmed.
std::atomic<bool> g_armed{false};
// Counts allocator calls of every kind hooked below, releases included, so a malloc followed by a
// free adds 2.
std::atomic<long> g_allocations{0};
}  // namespace

// The sanitizer runtime owns the allocator in the sanitizer build; there
// only the import check runs.
#ifndef AACLC_TEST_ASAN
namespace {
// Runs inside malloc itself, so it must not do anything that allocates. Calls made while disarmed
// pass through uncounted.
void Count() {
  if (g_armed.load(std::memory_order_relaxed)) ++g_allocations;
}
}  // namespace

extern "C" {
// These are glibc's own entry points. The hooks must forward to them, because calling malloc or
// free by name would come straight back here and recurse without end.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
void __libc_free(void *p);

void *malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void *calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void *realloc(void *p, size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void *aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void **p, size_t alignment, size_t size) {
  Count();
  *p = __libc_memalign(alignment, size);
  // posix_memalign reports failure through its return value, so a null block becomes ENOMEM here.
  return *p ? 0 : ENOMEM;
}
// A release counts as well, even of a null pointer: the library is expected not to call the
// allocator at all.
void free(void *p) {
  Count();
  __libc_free(p);
}
}  // extern "C"

// Goes to __libc_malloc directly and not through malloc above, so one new expression counts once.
void *operator new(size_t size) {
  Count();
  // operator new must return a non-null pointer even for size 0, so at least one byte is
  // requested.
  void *p = __libc_malloc(size ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
// The array and sized forms only forward, which keeps the count at one per expression.
void *operator new[](size_t size) { return operator new(size); }
void operator delete(void *p) noexcept {
  Count();
  __libc_free(p);
}
void operator delete[](void *p) noexcept { operator delete(p); }
void operator delete(void *p, size_t) noexcept { operator delete(p); }
void operator delete[](void *p, size_t) noexcept { operator delete(p); }
#endif  // AACLC_TEST_ASAN

namespace {

constexpr size_t kFrame = AACD_FRAME_LENGTH;

// A file that cannot be opened gives an empty vector and no failure here; the caller has to check
// what it got.
std::vector<uint8_t> LoadStream(const std::string &name) {
  std::vector<uint8_t> bytes;
  const std::string path =
      std::string(AACLC_TEST_STREAMS) + "/" + name + ".aac";
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  // Held as int so that EOF stays distinct from a data byte of 0xFF.
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// Arms the counters for the lifetime of the object.
class Armed {
 public:
  // The flag is a plain on/off switch and not a depth count: with nested objects, the inner
  // destructor would disarm the outer scope too.
  Armed() { g_armed = true; }
  ~Armed() { g_armed = false; }
};

// The handle holds raw pointers into instance and work, so both blocks must stay alive for each
// call made through it. The PCM vectors get their storage at construction, while the counters are
// disarmed.
struct Instance {
  aacd_init_param param{};
  std::unique_ptr<uint8_t[]> instance;
  std::unique_ptr<uint8_t[]> work;
  aacd_handle handle{};
  std::vector<int16_t> pcm[2] = {std::vector<int16_t>(kFrame),
                                 std::vector<int16_t>(kFrame)};
};

void Create(Instance *in, int16_t drc_enable) {
  in->param.memory_mode = 1;
  in->param.drc_enable = drc_enable;
  aacd_memory_info mem{};
  {
    // The inner scope ends before the new expressions below; otherwise the test's own two
    // allocations would be counted against the library.
    Armed armed;
    aacd_GetMemorySize(&in->param, &mem);
  }
  in->instance.reset(new uint8_t[mem.instance_size]);
  in->work.reset(new uint8_t[mem.work_size]);
  in->handle.instance = in->instance.get();
  in->handle.work = in->work.get();
  Armed armed;
  aacd_Init(&in->handle, &in->param);
}

// Decodes one unit with the counters armed; returns the result code.
int32_t DecodeArmed(Instance *in, const uint8_t *data, size_t size) {
  void *pcm[2] = {in->pcm[0].data(), in->pcm[1].data()};
  void *pcm_end[2] = {nullptr, nullptr};
  uint8_t dse[2][64];
  uint8_t *dse_buf[2] = {dse[0], dse[1]};
  aacd_decode_param param{};
  aacd_input_stream input{};
  input.data = data;
  input.size = static_cast<uint32_t>(size);
  input.pcm = pcm;
  // The capacity is in bytes, while kFrame counts 16-bit samples.
  input.pcm_capacity = kFrame * sizeof(int16_t);
  input.dse_count = 2;
  input.dse_buf = dse_buf;
  input.dse_capacity = sizeof dse[0];
  aacd_stream_info info{};
  aacd_pcm_output output{};
  output.pcm_end = pcm_end;
  // Armed only once the buffers and records are ready and disarmed on return, so just the two
  // library calls below are counted.
  Armed armed;
  const int32_t code = aacd_Decode(&in->handle, &param, &input, &info, &output);
  aacd_GetErrorFactor(&in->handle);
  return code;
}

TEST(NoAllocation, DecodingCallsNoAllocator) {
#ifdef AACLC_TEST_ASAN
  GTEST_SKIP() << "the sanitizer runtime owns the allocator";
#endif
  // The counter works: an allocation while armed is seen.
  {
    Armed armed;
    // The volatile pointer keeps the compiler from removing the unused malloc and free pair, which
    // would leave the counter at 0.
    void *volatile p = std::malloc(16);
    std::free(p);
  }
  // One malloc and one free make 2. The exchange also resets the counter for the streams that
  // follow.
  ASSERT_EQ(g_allocations.exchange(0), 2);

  const char *names[] = {
      "music_stereo_44100",        "sine_mono_44100",
      "music_stereo_96000",        "speech_mono_8000",
      "castanet_stereo_44100_tns", "ms_stereo_44100",
      "is_stereo_48000",           "pns_stereo_48000",
      "pce_stereo_48000",          "vo_castanet_stereo_44100",
      "main_profile_44100",        "rate_switch_44100_48000"};
  // With memory mode 1, the two settings give the two instance sizes, without and with DRC.
  for (int16_t drc : {0, 1}) {
    for (const char *name : names) {
      SCOPED_TRACE(name);
      const std::vector<uint8_t> stream = LoadStream(name);
      const auto frames = adts::SplitStream(stream).frames;
      ASSERT_FALSE(frames.empty());
      Instance in;
      Create(&in, drc);
      int succeeded = 0;
      for (const adts::Frame &f : frames) {
        const uint8_t *data = stream.data() + f.offset;
        // The whole frame, then the same frame cut short (an error path).
        const int32_t code = DecodeArmed(&in, data, f.length);
        // A warning still counts as a decoded frame; the first frames after initialisation report
        // one.
        succeeded += code == AACD_OK || code == AACD_WARNING;
        DecodeArmed(&in, data, f.length / 2);
      }
      // No frame of this stream has to decode, but its calls still must not reach the allocator.
      if (std::strcmp(name, "main_profile_44100") != 0) {
        EXPECT_GT(succeeded, 0);
      }
      // Reading and clearing in one step keeps the calls of one stream from being blamed on the
      // next.
      EXPECT_EQ(g_allocations.exchange(0), 0);
    }
  }
}

// Undefined dynamic symbols of the shared library that name an allocator.
std::vector<std::string> ImportedAllocators(const std::string &path) {
  std::vector<std::string> found;
  FILE *f = std::fopen(path.c_str(), "rb");
  // Problems with the file are returned as if they were symbol names, so the caller's check for an
  // empty list fails and prints the reason.
  if (f == nullptr) return {"<cannot open " + path + ">"};
  std::vector<uint8_t> elf;
  int c;
  while ((c = std::fgetc(f)) != EOF) elf.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  Elf64_Ehdr eh;
  if (elf.size() < sizeof eh) return {"<not ELF>"};
  std::memcpy(&eh, elf.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_shoff + static_cast<uint64_t>(eh.e_shnum) * sizeof(Elf64_Shdr) >
          elf.size()) {
    return {"<not a 64-bit ELF file>"};
  }
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  std::memcpy(sections.data(), elf.data() + eh.e_shoff,
              sections.size() * sizeof(Elf64_Shdr));
  const char *allocators[] = {
      "malloc",         "calloc",   "realloc", "free",    "aligned_alloc",
      "posix_memalign", "memalign", "valloc",  "pvalloc", "reallocarray",
      "mmap",           "sbrk",     "brk"};
  for (const Elf64_Shdr &s : sections) {
    // For a dynamic symbol table, sh_link is the index of the section holding its names; it is
    // checked before it is used as an index.
    if (s.sh_type != SHT_DYNSYM || s.sh_link >= sections.size()) continue;
    const Elf64_Shdr &strtab = sections[s.sh_link];
    if (s.sh_offset + s.sh_size > elf.size() ||
        strtab.sh_offset + strtab.sh_size > elf.size()) {
      return {"<truncated ELF file>"};
    }
    // Only whole entries are read. With 24-byte symbols, a 100-byte section gives four, at 0, 24,
    // 48 and 72, and the last 4 bytes are ignored.
    for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size;
         off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, elf.data() + s.sh_offset + off, sizeof sym);
      // An undefined section index marks a symbol that the library imports; symbols it defines
      // itself are passed over.
      if (sym.st_shndx != SHN_UNDEF || sym.st_name >= strtab.sh_size) continue;
      const char *name =
          reinterpret_cast<const char *>(elf.data() + strtab.sh_offset) +
          sym.st_name;
      const std::string n(name, strnlen(name, strtab.sh_size - sym.st_name));
      // _Znw and _Zna begin the mangled names of operator new and new[]. Matching the prefix also
      // catches the aligned and nothrow forms, while the C names below must match in full.
      bool bad = n.rfind("_Znw", 0) == 0 || n.rfind("_Zna", 0) == 0;
      for (const char *a : allocators) bad = bad || n == a;
      if (bad) found.push_back(n);
    }
  }
  return found;
}

TEST(NoAllocation, LibraryImportsNoAllocator) {
  const std::vector<std::string> found = ImportedAllocators(AACLC_LIBRARY_FILE);
  std::string list;
  for (const std::string &n : found) list += " " + n;
  EXPECT_TRUE(found.empty()) << "libaaclc imports:" << list;
}

}  // namespace
