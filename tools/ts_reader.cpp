// SPDX-License-Identifier: BSD-2-Clause
#include "ts_reader.h"

#include <algorithm>
#include <cstring>

namespace aacdec {
namespace {

// Pulls one elementary stream out of fixed-size transport packets. Open reads packets until
// ParseTable has found a program's PMT and then an audio stream in it; Read then carries on from
// the next packet, checks continuity and hands out payload that TakePayload has stripped of PES
// headers. MarkLoss notes each loss at the current output position, and LostInside matches those
// positions against a frame's byte range.
constexpr uint8_t kSyncByte = 0x47;
constexpr int kStreamTypeAdts = 0x0F;
constexpr int kStreamTypeLatm = 0x11;
constexpr int kStreamTypeMpeg4Audio = 0x1C;
// Losses remembered ahead of the frame being checked; the framer reads at
// most a few dozen packets ahead, so older ones are dropped.
constexpr size_t kMaxLosses = 4096;

}  // namespace

TsReader::TsReader(ByteInput* input, bool m2ts) : input_(input), m2ts_(m2ts) {}

bool TsReader::NextPacket() {
  const size_t prefix = m2ts_ ? 4 : 0;
  const size_t unit = kPacketBytes + prefix;
  for (;;) {
    const uint8_t* bytes = nullptr;
    const size_t got = input_->Peek(2 * unit, &bytes);
    // Less than one whole packet left counts as the end, so a trailing fragment is dropped.
    if (got < unit) return false;
    if (bytes[prefix] == kSyncByte) {
      // Copied because pending_ points into packet_ while Read hands the payload out, possibly
      // over several calls.
      std::memcpy(packet_, bytes + prefix, kPacketBytes);
      input_->SeekTo(input_->position() + unit);
      ++packets_;
      return true;
    }
    // Packet sync lost: the next position with a sync byte that a packet
    // later has one too (or where the input ends) starts the next packet.
    const size_t window = input_->Peek(ByteInput::kBufferBytes, &bytes);
    // Starts at 1 because the current position has just failed. For plain packets a candidate
    // needs the sync byte at skip and at skip + 188. If none is found, the window is skipped and
    // the outer loop tries again.
    size_t skip = 1;
    while (skip + prefix < window &&
           !(bytes[skip + prefix] == kSyncByte &&
             (skip + unit + prefix >= window ||
              bytes[skip + unit + prefix] == kSyncByte))) {
      ++skip;
    }
    MarkLoss();
    if (!input_->SeekTo(input_->position() + skip)) return false;
  }
}

// Read fetches a packet only once the previous payload is used up, so es_position_ is exactly
// where the missing bytes would have gone. Nothing is counted until Open has chosen a stream.
void TsReader::MarkLoss() {
  if (pid_ < 0) return;
  ++packets_lost_;
  if (losses_.size() >= kMaxLosses) losses_.pop_front();
  // Several losses at one position are all counted in packets_lost_ but remembered once.
  if (losses_.empty() || losses_.back() != es_position_) {
    losses_.push_back(es_position_);
  }
}

// For a frame at [100, 300), a loss at 100 lies before its first byte and is discarded, one at 200
// is inside, and one at 300 stays queued for later frames.
bool TsReader::LostInside(uint64_t begin, uint64_t end) {
  while (!losses_.empty() && losses_.front() <= begin) losses_.pop_front();
  return !losses_.empty() && losses_.front() < end;
}

// A PAT or PMT section that starts in this packet (ISO/IEC 13818-1 2.4.4).
void TsReader::ParseTable(const uint8_t* payload, size_t size) {
  // The first payload byte says how many bytes precede the section.
  if (size < 1 || size_t{payload[0]} + 1 >= size) return;
  const uint8_t* s = payload + 1 + payload[0];
  const size_t avail = size - 1 - payload[0];
  if (avail < 12) return;
  const size_t section_length = (size_t{s[1]} & 0x0F) << 8 | s[2];
  if (section_length < 9) return;
  // Only the part of a section held in this packet is read. The two length checks above keep this
  // at 8 or more, so the subtraction cannot wrap.
  const size_t end = std::min(3 + section_length, avail) - 4;  // CRC_32
  if (s[0] == 0x00 && pmt_pid_ < 0) {
    for (size_t at = 8; at + 4 <= end; at += 4) {
      const int program = s[at] << 8 | s[at + 1];
      if (program == 0) continue;  // the network PID
      program_number_ = program;
      pmt_pid_ = (s[at + 2] & 0x1F) << 8 | s[at + 3];
      return;
    }
  } else if (s[0] == 0x02 && pid_ < 0 && refused_type_ == 0) {
    // Skips the program descriptors, whose length is in the low 12 bits of bytes 10 and 11.
    size_t at = 12 + ((size_t{s[10]} & 0x0F) << 8 | s[11]);
    while (at + 5 <= end) {
      const int type = s[at];
      const int pid = (s[at + 1] & 0x1F) << 8 | s[at + 2];
      const size_t info = (size_t{s[at + 3]} & 0x0F) << 8 | s[at + 4];
      if (type == kStreamTypeAdts) {
        pid_ = pid;
        stream_type_ = type;
        return;
      }
      // Table order decides: one of these listed ahead of an ADTS stream ends the search with a
      // refusal.
      if (type == kStreamTypeLatm || type == kStreamTypeMpeg4Audio) {
        refused_type_ = type;
        return;
      }
      at += 5 + info;
    }
  }
}

bool TsReader::Open(std::string* error) {
  while (pid_ < 0 && refused_type_ == 0) {
    if (input_->position() > kMaxTableSearchBytes || !NextPacket()) {
      *error = input_->failed()
                   ? input_->ReadError()
                   : "no AAC stream in the transport stream (no program "
                     "map lists an ADTS stream, stream type 0x0F)";
      return false;
    }
    const int pid = (packet_[1] & 0x1F) << 8 | packet_[2];
    const int control = (packet_[3] >> 4) & 3;
    // Tables are taken only from packets that start a section and carry payload. Until a PAT has
    // set pmt_pid_, it is -1 and matches no PID.
    if ((packet_[1] & 0x40) == 0 || (control & 1) == 0 ||
        (pid != 0 && pid != pmt_pid_)) {
      continue;
    }
    size_t at = 4;
    if (control & 2) at += 1 + size_t{packet_[4]};
    if (at < kPacketBytes) ParseTable(packet_ + at, kPacketBytes - at);
  }
  if (refused_type_ != 0) {
    *error = refused_type_ == kStreamTypeLatm
                 ? "the transport stream carries its AAC as LATM/LOAS "
                   "(stream type 0x11), which is not decoded; only ADTS "
                   "(0x0F) is"
                 : "the transport stream carries MPEG-4 audio without ADTS "
                   "framing (stream type 0x1C), which is not decoded";
    return false;
  }
  return true;
}

void TsReader::TakePayload(const uint8_t* payload, size_t size,
                           bool unit_start) {
  if (unit_start) {
    // PES header (2.4.3.6): start code prefix, stream_id, length, flags,
    // PES_header_data_length.
    in_pes_ = false;
    if (size < 9 || payload[0] != 0 || payload[1] != 0 || payload[2] != 1) {
      MarkLoss();
      return;
    }
    // Nine fixed bytes plus the optional fields: a length byte of 5 puts the data at offset 14.
    const size_t start = 9 + size_t{payload[8]};
    if (start > size) {
      MarkLoss();
      return;
    }
    in_pes_ = true;
    payload += start;
    size -= start;
  }
  // Drops continuation data until a valid PES header has been seen, both when starting mid-stream
  // and after a bad header.
  if (!in_pes_) return;
  pending_ = payload;
  pending_size_ = size;
}

long TsReader::Read(uint8_t* buffer, size_t capacity) {
  while (pending_size_ == 0) {
    if (!NextPacket()) return input_->failed() ? -1 : 0;
    const uint8_t* p = packet_;
    const int pid = (p[1] & 0x1F) << 8 | p[2];
    if (pid != pid_) continue;
    // last_cc_ is left alone here, so the next good packet usually shows a counter gap as well;
    // both losses fall on the same position.
    if (p[1] & 0x80) {  // transport_error_indicator
      MarkLoss();
      continue;
    }
    const int control = (p[3] >> 4) & 3;
    if ((control & 1) == 0) continue;  // no payload, no counter step
    size_t at = 4;
    bool discontinuity = false;
    if (control & 2) {
      at += 1 + size_t{p[4]};
      // The flags byte exists only when the adaptation field's length is not zero.
      discontinuity = p[4] > 0 && (p[5] & 0x80) != 0;
    }
    const int cc = p[3] & 0x0F;
    if (last_cc_ >= 0 && !discontinuity) {
      if (cc == last_cc_) continue;  // a duplicate packet
      // The counter has four bits, so 0 correctly follows 15. After a gap the packet's own payload
      // is still used.
      if (cc != ((last_cc_ + 1) & 0x0F)) MarkLoss();
    }
    last_cc_ = cc;
    if (at > kPacketBytes) {
      MarkLoss();
      continue;
    }
    TakePayload(p + at, kPacketBytes - at, (p[1] & 0x40) != 0);
  }
  const size_t n = std::min(capacity, pending_size_);
  std::memcpy(buffer, pending_, n);
  pending_ += n;
  pending_size_ -= n;
  es_position_ += n;
  return static_cast<long>(n);
}

}  // namespace aacdec
