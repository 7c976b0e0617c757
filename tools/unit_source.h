// SPDX-License-Identifier: BSD-2-Clause
// The access units aacdec decodes, whatever carries them: ADTS frames from
// an ADTS file or an MPEG transport stream, or bare raw_data_blocks from the
// AAC track of an MP4 file, together with what the decoder must be told
// about them (raw mode, the sampling rate, a channel configuration) and what
// --info reports about the container.
#ifndef AACDEC_UNIT_SOURCE_H
#define AACDEC_UNIT_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adts_framer.h"
#include "audio_config.h"
#include "byte_input.h"
#include "input_probe.h"
#include "input_tags.h"
#include "mp4_reader.h"

namespace aacdec {

struct AccessUnit {
  const uint8_t* data = nullptr;  // valid until the next call
  size_t size = 0;
  uint64_t offset = 0;  // position in the input (or elementary stream)
  // The ADTS header; for raw units one made from the configuration, so that
  // failures are explained in the same words.
  AdtsHeader header;
  bool truncated = false;  // the input ended inside the unit
  std::string damage;      // why the unit cannot be decoded, "" if it can
};

// What the decoder needs and --info shows.
struct StreamSetup {
  InputKind kind = InputKind::kUnknown;
  std::string container;       // "ADTS", "MP4 (brand M4A)", "MPEG-TS", ...
  bool raw = false;            // units are bare raw_data_blocks
  uint32_t sampling_rate = 0;  // of raw units
  bool has_program_config = false;
  ProgramConfig program_config;  // handed to the decoder with raw units
  std::string note;              // a one-line note for the user, "" if none
  std::vector<std::string> info_lines;  // container lines of --info
  GaplessTrim trim;                     // with Decode's gapless choice applied
  double duration_seconds = -1.0;       // from the container, -1 if unknown
};

class UnitSource {
 public:
  enum class Status { kUnit, kEnd, kError };
  virtual ~UnitSource() = default;
  // The next unit.  kError ends the input with a reason in `error`; the
  // units before it stay valid.
  virtual Status Next(AccessUnit* unit, std::string* error) = 0;
  // The last unit could not be decoded.
  virtual void Reject() {}
  // Where a unit lies, for messages: "frame at byte N", ...
  virtual std::string Where(const AccessUnit& unit) const = 0;
  // Input bytes consumed, and bytes that belonged to no unit.
  virtual uint64_t bytes_read() const = 0;
  virtual uint64_t bytes_skipped() const { return 0; }
  // A summary line fragment for losses of the container ("", if none).
  virtual std::string LossSummary() const { return ""; }
  // The metadata tags around an ADTS stream; null for other containers.
  virtual const std::vector<InputTag>* tags() const { return nullptr; }
};

// Recognises the input and opens the matching source.  Returns null with a
// one-line reason (and the exit status 2 for the caller) on failure.
// `gapless` chooses whether the container's trims are applied.
std::unique_ptr<UnitSource> OpenUnitSource(ByteInput* input, bool gapless,
                                           StreamSetup* setup,
                                           std::string* error);

}  // namespace aacdec

#endif  // AACDEC_UNIT_SOURCE_H
