// SPDX-License-Identifier: BSD-2-Clause
// Reads the AAC elementary stream out of an MPEG-2 transport stream
// (ISO/IEC 13818-1): follows the PAT to the first program's PMT, takes that
// program's first AAC stream, and reassembles the payloads of its PES
// packets into the ADTS byte stream that the ADTS framer reads.  Lost or
// damaged packets (a continuity-counter gap, the transport error indicator,
// lost packet sync) are remembered as positions in that byte stream, so that
// the frames they touched can be dropped.
#ifndef AACDEC_TS_READER_H
#define AACDEC_TS_READER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "byte_input.h"

namespace aacdec {

class TsReader {
 public:
  static constexpr size_t kPacketBytes = 188;
  // How far into the input the program tables are looked for.
  static constexpr uint64_t kMaxTableSearchBytes = 16u << 20;

  // `m2ts`: every packet is preceded by a 4-byte time code (192 bytes).
  TsReader(ByteInput* input, bool m2ts);

  // Finds the AAC stream.  Returns false with a one-line reason.
  bool Open(std::string* error);

  // Elementary stream bytes: how many were stored, 0 at the end, -1 after
  // a read error.
  long Read(uint8_t* buffer, size_t capacity);

  // Whether bytes were lost inside [begin, end) of the elementary stream.
  // Positions before `begin` are forgotten: frames are asked for in order.
  bool LostInside(uint64_t begin, uint64_t end);

  int pid() const { return pid_; }
  int program_number() const { return program_number_; }
  int stream_type() const { return stream_type_; }
  uint64_t packets() const { return packets_; }
  uint64_t packets_lost() const { return packets_lost_; }
  uint64_t bytes_read() const { return input_->position(); }
  bool m2ts() const { return m2ts_; }

 private:
  // Reads the next packet into packet_; false at the end of the input.
  bool NextPacket();
  void ParseTable(const uint8_t* payload, size_t size);
  void TakePayload(const uint8_t* payload, size_t size, bool unit_start);
  void MarkLoss();

  ByteInput* input_;
  bool m2ts_;
  uint8_t packet_[kPacketBytes] = {};
  int pmt_pid_ = -1;
  int pid_ = -1;
  int program_number_ = -1;
  int stream_type_ = 0;
  int refused_type_ = 0;  // an AAC stream type that is not decoded
  int last_cc_ = -1;
  bool in_pes_ = false;
  uint64_t packets_ = 0;
  uint64_t packets_lost_ = 0;
  // Payload of the current packet not yet handed out.
  const uint8_t* pending_ = nullptr;
  size_t pending_size_ = 0;
  uint64_t es_position_ = 0;  // elementary stream bytes handed out
  std::deque<uint64_t> losses_;
};

}  // namespace aacdec

#endif  // AACDEC_TS_READER_H
