// SPDX-License-Identifier: BSD-2-Clause
#include "input_tags.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace aacdec {
namespace {

constexpr size_t kId3v1Bytes = 128;
// APEv2 header and footer: "APETAGEX", version, tag size, item count,
// flags, 8 reserved bytes, all little-endian.
constexpr size_t kApeFooterBytes = 32;
constexpr uint32_t kApeHasHeader = 0x80000000u;
// Reads of the source while looking for and skipping leading tags.
constexpr size_t kHeldBytes = 4096;

// The APEv2 tag that ends at `end`, by its footer: its whole size, 0 if
// there is none or it does not fit in the `end` bytes before.
uint64_t ApeTagSizeEndingAt(const uint8_t* data, size_t end, InputTag* tag) {
  if (end < kApeFooterBytes) return 0;
  const uint8_t* footer = data + end - kApeFooterBytes;
  if (std::memcmp(footer, "APETAGEX", 8) != 0) return 0;
  // The size field counts the items and the footer, not the header.
  const uint64_t size =
      uint64_t{ReadLe32(footer + 12)} +
      ((ReadLe32(footer + 20) & kApeHasHeader) ? kApeFooterBytes : 0);
  if (size < kApeFooterBytes || size > end) return 0;
  *tag = {InputTag::kApev2, static_cast<int>(ReadLe32(footer + 8)), size};
  return size;
}

}  // namespace

std::string DescribeTag(const InputTag& tag) {
  switch (tag.kind) {
    case InputTag::kId3v2:
      return "ID3v2." + std::to_string(tag.version) + " (" +
             std::to_string(tag.size) + " bytes)";
    case InputTag::kApev2:
      return "APEv2 (" + std::to_string(tag.size) + " bytes)";
    case InputTag::kId3v1:
      return "ID3v1";
  }
  return "?";
}

// ID3v2 header: "ID3", major and revision version (never 0xFF), flags, and
// the body size as four 7-bit bytes; a footer of another 10 bytes follows
// the body when flag 0x10 is set.
uint64_t Id3v2TagSize(const uint8_t* data, size_t size, InputTag* tag) {
  if (size < kId3v2HeaderBytes || std::memcmp(data, "ID3", 3) != 0 ||
      data[3] == 0xFF || data[4] == 0xFF) {
    return 0;
  }
  uint64_t body = 0;
  for (int i = 6; i < 10; ++i) {
    if (data[i] & 0x80) return 0;
    body = body << 7 | data[i];
  }
  const uint64_t footer = (data[5] & 0x10) ? kId3v2HeaderBytes : 0;
  const uint64_t total = kId3v2HeaderBytes + body + footer;
  *tag = {InputTag::kId3v2, data[3], total};
  return total;
}

size_t TrailingTagBytes(const uint8_t* data, size_t size,
                        std::vector<InputTag>* tags) {
  size_t end = size;
  bool id3v1 = false;
  if (end >= kId3v1Bytes &&
      std::memcmp(data + end - kId3v1Bytes, "TAG", 3) == 0) {
    end -= kId3v1Bytes;
    id3v1 = true;
  }
  InputTag ape{};
  const uint64_t ape_size = ApeTagSizeEndingAt(data, end, &ape);
  if (ape_size > 0) {
    end -= static_cast<size_t>(ape_size);
    tags->push_back(ape);
  }
  if (id3v1) tags->push_back({InputTag::kId3v1, 1, kId3v1Bytes});
  return size - end;
}

bool UntaggedSource::Fill(size_t count) {
  if (Held() >= count || at_end_) return true;
  if (!held_) held_.reset(new uint8_t[kHeldBytes]);
  // The held bytes move to the front, so that each read gets the rest.
  std::memmove(held_.get(), held_.get() + begin_, Held());
  end_ -= begin_;
  begin_ = 0;
  while (!at_end_ && Held() < count) {
    const long got = source_(held_.get() + end_, kHeldBytes - end_);
    if (got < 0) return false;
    at_end_ = got == 0;
    end_ += static_cast<size_t>(got);
  }
  return true;
}

// Tags may follow one another (a file tagged by two programs).
bool UntaggedSource::SkipLeadingTags() {
  for (;;) {
    if (!Fill(kId3v2HeaderBytes)) return false;
    InputTag tag{};
    uint64_t skip = Id3v2TagSize(held_.get() + begin_, Held(), &tag);
    if (skip == 0) return true;
    tags_.push_back(tag);
    leading_bytes_ += skip;
    while (skip > 0) {
      if (Held() == 0 && !Fill(1)) return false;
      if (Held() == 0) return true;  // the input ends inside the tag
      const size_t n = static_cast<size_t>(std::min<uint64_t>(skip, Held()));
      begin_ += n;
      skip -= n;
    }
  }
}

long UntaggedSource::Read(uint8_t* buffer, size_t capacity) {
  if (!started_) {
    started_ = true;
    if (!SkipLeadingTags()) return -1;
  }
  if (Held() > 0) {
    const size_t n = std::min(capacity, Held());
    std::memcpy(buffer, held_.get() + begin_, n);
    begin_ += n;
    return static_cast<long>(n);
  }
  return at_end_ ? 0 : source_(buffer, capacity);
}

}  // namespace aacdec
