// SPDX-License-Identifier: BSD-2-Clause
// A small audio "decoder" component for the framework and core tests.  It
// registers with the framework exactly like a real decoder (824-byte
// record, 13-slot handler table, two vendor extension indices) and drives
// the decoder operations in the same order, but its "frames" are trivial:
//
//   byte 0..1  'V' 'F'
//   byte 2     channels (1 or 2; 0 makes a corrupt frame)
//   byte 3     sampling_frequency_index, 0..11
//   byte 4..5  seed (little-endian)
//   byte 6..7  frame length in bytes, header included (8..1536)
//
// Each frame decodes to kFakeFrameSamples samples per channel with
// FakeSample(seed, channel, i).  A corrupt frame raises
// OMX_ErrorStreamCorrupt with status kFakeStatusCorrupt, like a real decoder.
#ifndef VELA_PLATFORM_TESTS_FAKE_DECODER_H
#define VELA_PLATFORM_TESTS_FAKE_DECODER_H

#include <cstdint>
#include <vector>

#include "../../tools/adts_header.h"

#define VELA_FAKE_NAME "OMX.VELA.TEST.FAKEDECODER"
#define VELA_FAKE_ROLE "audio_decoder.fake"

constexpr uint32_t kFakeFrameSamples = 1024;
constexpr uint32_t kFakeStatusCorrupt = 0xE0000004u;

inline int16_t FakeSample(uint16_t seed, uint32_t channel, uint32_t i) {
  return static_cast<int16_t>(seed * 31u + i * (channel + 1) * 7u +
                              channel * 1000u);
}

inline std::vector<uint8_t> FakeFrame(uint8_t channels, uint8_t rate_index,
                                      uint16_t seed, uint16_t length = 16) {
  std::vector<uint8_t> frame(length < 8 ? 8 : length, 0);
  frame[0] = 'V';
  frame[1] = 'F';
  frame[2] = channels;
  frame[3] = rate_index;
  frame[4] = static_cast<uint8_t>(seed & 0xFF);
  frame[5] = static_cast<uint8_t>(seed >> 8);
  frame[6] = static_cast<uint8_t>(frame.size() & 0xFF);
  frame[7] = static_cast<uint8_t>(frame.size() >> 8);
  return frame;
}

// Failure injection for tests that load the fake library themselves.
struct VelaFakeKnobs {
  int fail_init;   // Init handler returns OMX_ErrorInsufficientResources
  int fail_setup;  // Setup handler returns OMX_ErrorHardware
  int setup_word;  // result word written by Setup (default 3)
  int deinits;     // DeInit handler calls so far
};

extern "C" VelaFakeKnobs* VelaFakeDecoderKnobs(void);

#endif  // VELA_PLATFORM_TESTS_FAKE_DECODER_H
