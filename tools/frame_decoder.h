// SPDX-License-Identifier: BSD-2-Clause
// One libaaclc instance as aacdec uses it: owns the instance, work and PCM
// memory, decodes one ADTS frame or raw_data_block per call and explains
// failures in words.
#ifndef AACDEC_FRAME_DECODER_H
#define AACDEC_FRAME_DECODER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "aaclc.h"
#include "adts_framer.h"

namespace aacdec {

struct DecoderSettings {
  bool pcm_32bit = false;
  bool drc = false;
  uint16_t drc_target = 108;  // quarter-dB steps
  uint32_t drc_cut = 0;       // 23-bit fractions
  uint32_t drc_boost = 0;
  bool collect_data_streams = false;
  // Bare raw_data_blocks instead of ADTS frames; `raw_param` then gives
  // their sampling rate and any channel configuration.
  bool raw_input = false;
  aacd_decode_param raw_param{};
};

struct DecodedFrame {
  int32_t result = AACD_ERROR;  // AACD_OK, AACD_WARNING or AACD_ERROR
  uint32_t error_factor = 0;
  aacd_stream_info info{};
  aacd_pcm_output output{};
  bool ok() const { return result == AACD_OK || result == AACD_WARNING; }
};

class FrameDecoder {
 public:
  static constexpr size_t kDataStreamCapacity = 8192;

  // Returns false with a reason when the library refuses the settings.
  bool Init(const DecoderSettings& settings, std::string* error);

  DecodedFrame Decode(const uint8_t* data, size_t size);

  // Planar PCM of the last decoded frame, 1024 samples per channel, int16_t
  // or int32_t as configured.
  const void* pcm(int channel) const { return pcm_[channel & 1].get(); }
  // Bytes the last decoded frame stored for data stream buffer `index`.
  const uint8_t* data_stream(int index) const {
    return dse_[static_cast<size_t>(index) % dse_.size()].get();
  }

 private:
  DecoderSettings settings_;
  // The decoder needs 8-byte alignment; whole cache lines keep its vector
  // loads and stores from straddling two lines, and its speed from
  // depending on where the heap happens to place the blocks.
  struct alignas(64) CacheLine {
    uint8_t bytes[64];
  };
  std::unique_ptr<CacheLine[]> instance_;
  std::unique_ptr<CacheLine[]> work_;
  std::array<std::unique_ptr<CacheLine[]>, 2> pcm_;
  std::array<std::unique_ptr<uint8_t[]>, AACD_MAX_DSE_BUFFERS> dse_;
  std::array<uint8_t*, AACD_MAX_DSE_BUFFERS> dse_pointers_{};
  aacd_handle handle_{};
};

// Why a frame failed, in words, from the library's error factor and the
// frame's ADTS header.  `rate_in_force` is the sampling rate of the stream
// so far (0 if none).
std::string DescribeFailure(uint32_t error_factor, const AdtsHeader& header,
                            uint32_t rate_in_force);

// "AAC LC", "AAC Main", ... for the ADTS profile field.
const char* ProfileName(int profile);

}  // namespace aacdec

#endif  // AACDEC_FRAME_DECODER_H
