// SPDX-License-Identifier: BSD-2-Clause
#include "frame_decoder.h"

#include <cstdio>

#include "audio_config.h"

namespace aacdec {
namespace {

// Drives one libaaclc instance: Init sizes and allocates its memory and starts the library, after
// which each Decode call passes one block of input through the same handle and PCM buffers. Decode
// reports only a result and an error factor; turning that factor into words is left to
// DescribeFailure, which also needs the frame's ADTS header, since the factor alone does not say
// which header field was at fault. Init must succeed before the first Decode, and each Decode
// reuses the buffers of the one before.
constexpr uint32_t kPcmBytes = AACD_PCM_BUFFER_SIZE;

// Rounds up to whole elements, so 100 bytes of 64-byte lines become (100 + 63) / 64 = 2 lines. The
// trailing () zeroes the block.
template <typename Line>
std::unique_ptr<Line[]> AllocateLines(uint32_t bytes) {
  return std::unique_ptr<Line[]>(
      new Line[(bytes + sizeof(Line) - 1) / sizeof(Line)]());
}

// Checks run in order and the first match names the cause, so a frame with both a wrong profile
// and several blocks reports the profile.
std::string HeaderFailure(const AdtsHeader& header) {
  if (header.profile != 1) {
    return std::string("unsupported profile ") + ProfileName(header.profile) +
           " (only AAC LC is decoded)";
  }
  if (header.raw_data_blocks != 0) {
    // The field holds the block count less one: a value of 1 means 2 blocks.
    return "unsupported ADTS frame with " +
           std::to_string(header.raw_data_blocks + 1) + " raw data blocks";
  }
  const uint32_t rate = AdtsSamplingRate(header.sampling_frequency_index);
  if (rate == 7350) return "unsupported sampling rate 7350 Hz";
  return "invalid ADTS header";
}

// Configurations 3 to 7 are blamed on their layout; 0, 1 and 2 get the general message.
std::string SyntaxFailure(const AdtsHeader& header) {
  const int configuration = header.channel_configuration;
  if (configuration > 2) return ChannelLayoutFailure(configuration);
  return "undecodable frame: damaged data, or elements this decoder does "
         "not support (coupling channels, more than two channels)";
}

}  // namespace

bool FrameDecoder::Init(const DecoderSettings& settings, std::string* error) {
  settings_ = settings;
  aacd_init_param param{};
  param.memory_mode = 1;
  param.drc_enable = settings.drc ? 1 : 0;
  param.drc_target_level = settings.drc_target;
  param.drc_prog_ref_level = settings.drc_target;
  param.drc_cut = settings.drc_cut;
  param.drc_boost = settings.drc_boost;
  param.pcm_32bit = settings.pcm_32bit ? 1 : 0;
  param.raw_input = settings.raw_input ? 1 : 0;
  aacd_memory_info memory{};
  // The sizes depend on the parameters, so the same param goes to aacd_Init below.
  if (aacd_GetMemorySize(&param, &memory) != AACD_OK) {
    *error = "the decoder library refused its configuration";
    return false;
  }
  instance_ = AllocateLines<CacheLine>(memory.instance_size);
  work_ = AllocateLines<CacheLine>(memory.work_size);
  for (auto& buffer : pcm_) buffer = AllocateLines<CacheLine>(kPcmBytes);
  if (settings.collect_data_streams) {
    for (size_t i = 0; i < dse_.size(); ++i) {
      dse_[i].reset(new uint8_t[kDataStreamCapacity]());
      // dse_ owns the buffers; this parallel array gives the library the plain pointers it takes.
      // Without collection both stay null.
      dse_pointers_[i] = dse_[i].get();
    }
  }
  handle_.instance = instance_.get();
  handle_.work = work_.get();
  if (aacd_Init(&handle_, &param) != AACD_OK) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", aacd_GetErrorFactor(&handle_));
    *error =
        std::string("the decoder library failed to initialise (") + code + ")";
    return false;
  }
  return true;
}

DecodedFrame FrameDecoder::Decode(const uint8_t* data, size_t size) {
  DecodedFrame frame;
  void* pcm[2] = {pcm_[0].get(), pcm_[1].get()};
  // Local to this call, hence output.pcm_end is cleared before the frame is returned; otherwise
  // the caller would hold a dangling pointer.
  void* pcm_end[2] = {nullptr, nullptr};
  aacd_input_stream input{};
  input.data = data;
  input.size = static_cast<uint32_t>(size);
  input.pcm = pcm;
  input.pcm_capacity = kPcmBytes;
  if (settings_.collect_data_streams) {
    input.dse_count = static_cast<uint8_t>(dse_pointers_.size());
    input.dse_buf = dse_pointers_.data();
    input.dse_capacity = static_cast<uint16_t>(kDataStreamCapacity);
  }
  frame.output.pcm_end = pcm_end;
  frame.result = aacd_Decode(&handle_, &settings_.raw_param, &input,
                             &frame.info, &frame.output);
  frame.error_factor = aacd_GetErrorFactor(&handle_);
  frame.output.pcm_end = nullptr;
  return frame;
}

std::string DescribeFailure(uint32_t error_factor, const AdtsHeader& header,
                            uint32_t rate_in_force) {
  switch (error_factor) {
    case AACD_ERR_HEADER:
      return HeaderFailure(header);
    case AACD_ERR_RATE_CHANGED:
      return "sampling rate changes to " +
             std::to_string(AdtsSamplingRate(header.sampling_frequency_index)) +
             " Hz from " + std::to_string(rate_in_force) +
             " Hz; frames at the new rate are dropped";
    case AACD_ERR_LAYOUT_CHANGED:
      return "channel layout differs from the earlier frames; such frames "
             "are dropped";
    case AACD_ERR_PROGRAM:
      return "invalid program configuration element, or channels that do "
             "not match it";
    case AACD_ERR_SYNTAX:
      return SyntaxFailure(header);
    case AACD_ERR_INPUT_EXHAUSTED:
      return "frame data runs past its stated length (damaged frame)";
    default:
      break;
  }
  // "0x", at most 8 hex digits and the terminator take 11 bytes, so 16 suffice.
  char code[16];
  std::snprintf(code, sizeof code, "0x%X", error_factor);
  return std::string("decoder error ") + code;
}

// The ADTS profile is the MPEG-4 audio object type less one.
const char* ProfileName(int profile) {
  // Profile 1 becomes object type 2, AAC LC; the mask keeps the type within 1 to 4.
  return ObjectTypeName((profile & 3) + 1);
}

}  // namespace aacdec
