// SPDX-License-Identifier: BSD-2-Clause
#include "input_probe.h"

#include <cstring>

#include "adts_framer.h"
#include "byte_order.h"
#include "input_tags.h"

namespace aacdec {
namespace {

// Recognises an input's format from its first bytes alone and keeps no state. ProbeInput runs its
// tests in a fixed order and the first match wins: box types, packet syncs and text signatures at
// the very start, then, behind any ID3v2 tag, the formats made of frames. Those have short sync
// patterns that can occur by chance, so a second header is checked wherever the bytes reach that
// far. RefusalReason words the kinds that are not decoded.
bool HasPrefix(const uint8_t* bytes, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  return size >= n && std::memcmp(bytes, text, n) == 0;
}

// Box types that an ISO base media file starts with.
bool IsLeadingBox(const uint8_t* b, size_t size) {
  // A box header is a 4-byte size and a 4-byte type.
  if (size < 8) return false;
  static const char* const kTypes[] = {"ftyp", "styp", "moov", "moof", "mdat",
                                       "free", "skip", "wide", "sidx", "pnot"};
  const uint32_t box_size = ReadBe32(b);
  // Size 0 means a box that runs to the end of the file and 1 a 64-bit size after the type. Sizes
  // 2 to 7 could not even hold the header.
  if (box_size != 0 && box_size != 1 && box_size < 8) return false;
  for (const char* type : kTypes) {
    if (std::memcmp(b + 4, type, 4) == 0) return true;
  }
  return false;
}

// Sync bytes at every packet start that the bytes reach (at least one
// packet, up to four).
bool HasPacketSync(const uint8_t* b, size_t size, size_t first, size_t packet) {
  int seen = 0;
  for (size_t at = first; at < size && seen < 4; at += packet, ++seen) {
    if (b[at] != 0x47) return false;
  }
  // One sync byte is enough only when the bytes end before the next packet. For 188-byte packets
  // from 0, 188 bytes pass on b[0] alone, while 189 need b[188] as well.
  return seen >= 1 && (seen >= 2 || size < first + packet + 1);
}

// Frame length of an MPEG audio (layer I to III) header, 0 if invalid.
size_t MpegAudioFrameLength(const uint8_t* b) {
  if (b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return 0;
  const int version = (b[1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: 2.5
  const int layer = (b[1] >> 1) & 3;    // 3: I, 2: II, 1: III
  const int bitrate_index = b[2] >> 4;
  const int rate_index = (b[2] >> 2) & 3;
  // Refuses the reserved version, layer and rate, the invalid bitrate index 15, and index 0 (free
  // format), which states no bitrate to compute a length from. It also keeps the table lookups
  // below in range: layer 0 would give row 3 of 3.
  if (version == 1 || layer == 0 || bitrate_index == 0 || bitrate_index == 15 ||
      rate_index == 3) {
    return 0;
  }
  // In kbit/s, by MPEG-1 or MPEG-2/2.5, then layer I, II, III, then bitrate index.
  static const int kBitrates[2][3][15] = {
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const int kRates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025 Hz.
  const int rate = kRates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int bitrate = kBitrates[mpeg1 ? 0 : 1][3 - layer][bitrate_index] * 1000;
  const int padding = (b[2] >> 1) & 1;
  if (layer == 3)
    return static_cast<size_t>((12 * bitrate / rate + padding) * 4);
  // A frame of 1152 samples takes 1152 / 8 = 144 times bitrate over rate in bytes; layer III of
  // MPEG-2 and 2.5 has 576 samples, hence 72. At 128 kbit/s and 44100 Hz that is 417 bytes, or 418
  // with padding.
  const int factor = (layer == 1 && !mpeg1) ? 72 : 144;
  return static_cast<size_t>(factor * bitrate / rate + padding);
}

bool IsMp3(const uint8_t* b, size_t size) {
  if (size < 4) return false;
  const size_t length = MpegAudioFrameLength(b);
  if (length == 0) return false;
  // The next header is examined only when its four bytes lie within the input; otherwise the first
  // one decides alone. The order of the two conditions keeps the read in bounds.
  return length + 4 > size || MpegAudioFrameLength(b + length) != 0;
}

// LOAS AudioSyncStream: 11-bit sync 0x2B7 and a 13-bit length.
bool IsLoas(const uint8_t* b, size_t size) {
  // The 11 sync bits of 0x2B7 are the byte 0x56 and three set bits at the top of the next one.
  if (size < 3 || b[0] != 0x56 || (b[1] & 0xE0) != 0xE0) return false;
  // The length does not count the 3 header bytes: 56 E1 10 puts the next frame at 3 + 256 + 16 =
  // 275.
  const size_t next = 3 + ((size_t{b[1]} & 0x1F) << 8) + b[2];
  return next + 2 > size || (b[next] == 0x56 && (b[next + 1] & 0xE0) == 0xE0);
}

// Like IsMp3, accepts a lone header when the bytes end before the next header is complete.
bool IsAdts(const uint8_t* b, size_t size) {
  AdtsHeader header;
  if (!ParseAdtsHeader(b, size, &header)) return false;
  AdtsHeader next;
  return header.frame_length + kAdtsHeaderBytes > size ||
         ParseAdtsHeader(b + header.frame_length, size - header.frame_length,
                         &next);
}

}  // namespace

// `bytes` should reach past any ID3v2 tag and, to confirm a match, past the first frame or packet;
// with fewer bytes the tests settle for less evidence.
InputKind ProbeInput(const uint8_t* bytes, size_t size) {
  if (size == 0) return InputKind::kEmpty;
  if (IsLeadingBox(bytes, size)) return InputKind::kMp4;
  if (HasPacketSync(bytes, size, 0, 188)) return InputKind::kMpegTs;
  // Here 4 extra bytes precede each 188-byte packet, so the first sync byte is at 4 and they
  // repeat every 192.
  if (HasPacketSync(bytes, size, 4, 192)) return InputKind::kM2ts;
  if (HasPrefix(bytes, size, "ADIF")) return InputKind::kAdif;
  if (HasPrefix(bytes, size, "OggS")) return InputKind::kOgg;
  if (HasPrefix(bytes, size, "fLaC")) return InputKind::kFlac;
  if (HasPrefix(bytes, size, "RIFF") || HasPrefix(bytes, size, "RF64")) {
    return InputKind::kWav;
  }
  // An ID3v2 tag may precede ADTS or MP3 frames.
  InputTag id3;
  const uint64_t tag = Id3v2TagSize(bytes, size, &id3);
  // Also leaves at least one byte for the tests below and keeps the subtraction for `n` from
  // wrapping around.
  if (tag >= size) return InputKind::kUnknown;  // a tag larger than the probe
  const uint8_t* b = bytes + tag;
  const size_t n = size - static_cast<size_t>(tag);
  // ADTS and MPEG audio headers both begin with 11 set bits. They differ in the layer bits, which
  // are 0 in ADTS, a value MpegAudioFrameLength refuses.
  if (IsAdts(b, n)) return InputKind::kAdts;
  if (IsMp3(b, n)) return InputKind::kMp3;
  if (IsLoas(b, n)) return InputKind::kLoas;
  return InputKind::kUnknown;
}

// Returns string literals, which the caller need not free. The default covers the kinds without a
// case, kEmpty and the decodable ones included.
const char* RefusalReason(InputKind kind) {
  switch (kind) {
    case InputKind::kMp3:
      return "an MP3 (MPEG audio layer I-III) stream, not AAC";
    case InputKind::kLoas:
      return "a LATM/LOAS stream, which is not decoded (only ADTS, MP4 and "
             "MPEG-TS with ADTS are)";
    case InputKind::kAdif:
      return "an ADIF stream, which is not decoded (only ADTS, MP4 and "
             "MPEG-TS with ADTS are)";
    case InputKind::kOgg:
      return "an Ogg stream, not AAC";
    case InputKind::kFlac:
      return "a FLAC stream, not AAC";
    case InputKind::kWav:
      return "a WAV (RIFF) file, not AAC";
    default:
      return "unrecognised input";
  }
}

}  // namespace aacdec
