// SPDX-License-Identifier: BSD-2-Clause
// Guard-page memory for the decode harness: every block lies flush against
// a page that is mapped without any access, so that the first byte read or
// written outside the block faults at once, with or without a sanitizer.
//
// Each block has a mapping of its own: an inaccessible page, the pages the
// block needs, another inaccessible page.  With Side::kTrailing the block
// ends where the trailing guard begins (rounded down to the block's
// alignment: of the blocks the library sees only the 36460-byte instance
// is not a multiple of its 8-byte alignment, so 4 bytes separate it from
// the guard); with Side::kLeading it starts right after the leading guard.
#ifndef AACLC_FUZZ_GUARD_HARNESS_H
#define AACLC_FUZZ_GUARD_HARNESS_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decode_harness.h"

namespace aacfuzz {

class GuardedMemory : public Memory {
 public:
  enum class Side { kTrailing, kLeading };

  explicit GuardedMemory(Side side)
      : side_(side), page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))) {}
  ~GuardedMemory() override {
    for (Mapping &m : mappings_) Unmap(&m);
  }
  GuardedMemory(const GuardedMemory &) = delete;
  GuardedMemory &operator=(const GuardedMemory &) = delete;

  uint8_t *Get(int id, size_t size, size_t align) override {
    Mapping &m = mappings_[id];
    const size_t pages = (size + page_ - 1) / page_;
    if (m.base == nullptr || m.pages != pages) {
      Unmap(&m);
      Map(&m, pages);
    }
    uint8_t *first = m.base + page_;
    if (side_ == Side::kLeading) return first;
    uintptr_t start = reinterpret_cast<uintptr_t>(first + pages * page_ - size);
    start -= start % align;
    return reinterpret_cast<uint8_t *>(start);
  }

 private:
  struct Mapping {
    uint8_t *base = nullptr;
    size_t pages = 0;  // accessible pages between the guards
  };

  void Map(Mapping *m, size_t pages) {
    const size_t length = (pages + 2) * page_;
    void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    m->base = static_cast<uint8_t *>(p);
    m->pages = pages;
    if (mprotect(m->base, page_, PROT_NONE) != 0 ||
        mprotect(m->base + (pages + 1) * page_, page_, PROT_NONE) != 0) {
      std::abort();
    }
  }

  void Unmap(Mapping *m) {
    if (m->base == nullptr) return;
    munmap(m->base, (m->pages + 2) * page_);
    m->base = nullptr;
    m->pages = 0;
  }

  Side side_;
  size_t page_;
  Mapping mappings_[kBlockCount];
};

}  // namespace aacfuzz

#endif  // AACLC_FUZZ_GUARD_HARNESS_H
