// SPDX-License-Identifier: BSD-2-Clause
// PCM output of aacdec: WAV (RF64 when it outgrows 4 GB), FLAC and AIFF
// through libsndfile, and raw interleaved little-endian PCM, to an
// OutputFile; to an output that cannot seek, the formats that can be
// streamed.
#ifndef AACDEC_PCM_WRITER_H
#define AACDEC_PCM_WRITER_H

#include <cstddef>
#include <memory>
#include <string>

#include "aacdec_options.h"

namespace aacdec {

struct OutputTarget {
  std::string path;  // "-" for standard output
  OutputFormat format = OutputFormat::kWav;
  int bits = 16;  // 16: samples are int16_t, 32: int32_t
  int sampling_rate = 0;
  int channels = 0;
};

class PcmWriter {
 public:
  virtual ~PcmWriter() = default;
  // Appends samples [first, first + frames) of planar PCM (one buffer per
  // channel, int16_t or int32_t per OutputTarget::bits) as interleaved
  // sample frames.  Returns false with a reason in `error`.
  virtual bool Write(const void* const planar[2], size_t first, size_t frames,
                     std::string* error) = 0;
  // Completes the output (header sizes, rename into place).  Destroying a
  // writer without Finish() removes a partially written file.
  virtual bool Finish(std::string* error) = 0;
};

// Opens the output.  Returns null with the reason in `error`.
std::unique_ptr<PcmWriter> OpenPcmWriter(const OutputTarget& target,
                                         std::string* error);

}  // namespace aacdec

#endif  // AACDEC_PCM_WRITER_H
