// SPDX-License-Identifier: BSD-2-Clause
// Test streams for the component's tests: committed ADTS streams split
// into frames, raw access units, AudioSpecificConfigs, hand-made silent
// frames, and the library's own PCM for comparison.
#ifndef VELA_MC_AACD_TESTS_STREAM_SUPPORT_H
#define VELA_MC_AACD_TESTS_STREAM_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

namespace aacd_test {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string &path);
// A committed test stream of component/tests/data.
Bytes ReadStream(const std::string &name);
// The ADTS frames of a stream, one per element.
std::vector<Bytes> SplitAdts(const Bytes &stream);
// The raw_data_block of an ADTS frame (header and CRC removed).
Bytes RawBlockOf(const Bytes &adts_frame);
// AudioSpecificConfig of an AAC LC stream.
Bytes AudioSpecificConfig(uint32_t sampling_frequency_index, uint32_t channels);

// One ADTS frame of digital silence (every channel with max_sfb 0): one
// SCE, one CPE, or two SCEs (dual mono).
enum class Layout { kMono, kStereo, kDualMono };
Bytes SilentAdtsFrame(Layout layout, uint32_t sampling_frequency_index);

// Interleaved 16-bit PCM of the frames decoded directly with the library
// (raw mode at rate when rate is not 0); decoding stops at the first error.
std::vector<int16_t> ReferencePcm(const std::vector<Bytes> &frames,
                                  uint32_t rate = 0);

}  // namespace aacd_test

#endif  // VELA_MC_AACD_TESTS_STREAM_SUPPORT_H
