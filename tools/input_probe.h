// SPDX-License-Identifier: BSD-2-Clause
// Recognises what aacdec was given from the first bytes of the input, not
// from the file name: ADTS, an ISO base media file (MP4, M4A, MOV, also
// fragmented), an MPEG transport stream (188-byte packets, or 192-byte
// M2TS), or something else that can be named in a refusal.
#ifndef AACDEC_INPUT_PROBE_H
#define AACDEC_INPUT_PROBE_H

#include <cstddef>
#include <cstdint>

namespace aacdec {

enum class InputKind {
  kAdts,     // ADTS frames at the start (after any ID3v2 tag)
  kMp4,      // ISO base media file
  kMpegTs,   // 188-byte transport stream packets
  kM2ts,     // 192-byte packets: a 4-byte time code before each
  kUnknown,  // nothing recognised: searched for ADTS frames
  kEmpty,
  // Recognised but not decoded:
  kMp3,
  kLoas,
  kAdif,
  kOgg,
  kFlac,
  kWav,
};

// Bytes the probe wants to see; fewer only when the input is shorter.
constexpr size_t kProbeBytes = 4096;

// Judges the first `size` bytes of the input.
InputKind ProbeInput(const uint8_t* bytes, size_t size);

// For the refused kinds: what the input is, as a one-line reason.
const char* RefusalReason(InputKind kind);

}  // namespace aacdec

#endif  // AACDEC_INPUT_PROBE_H
