// SPDX-License-Identifier: BSD-2-Clause
#include "mp4_reader.h"

#include <algorithm>
#include <cstring>

#include "byte_order.h"

namespace aacdec {
namespace {

// Turns an MP4 file or pipe into a sequence of compressed audio samples. Open walks the top-level
// boxes to the movie box, where ReadMovie picks the first AAC LC track and keeps its tables. Next
// then locates one sample per call, first from those tables and then from movie fragments, and
// ReadSample checks the place and fetches the bytes. The cursors live in State, and their spans
// point into its movie and fragment buffers, which must stay unchanged while the spans are in use.
// Open has to succeed before Next or Trim is called, since both rely on the track it chose.
constexpr uint32_t Fourcc(const char (&name)[5]) {
  return (uint32_t{static_cast<uint8_t>(name[0])} << 24) |
         (uint32_t{static_cast<uint8_t>(name[1])} << 16) |
         (uint32_t{static_cast<uint8_t>(name[2])} << 8) |
         uint32_t{static_cast<uint8_t>(name[3])};
}

// Bytes outside printable ASCII become '?', so that a damaged type can still stand in an error
// message: 0x6D703461 gives "mp4a", 0x6D703400 gives "mp4?".
std::string FourccText(uint32_t type) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = static_cast<char>((type >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

// A byte range inside a box held in memory.
struct Span {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool Has(size_t offset, size_t count) const {
    // Written as a subtraction because offset + count could wrap around. With size 10, offset 8
    // and count 4, the test is 4 <= 2, which fails.
    return offset <= size && count <= size - offset;
  }
  Span From(size_t offset) const {
    // An offset past the end gives an empty span, so later Has calls for one or more bytes fail
    // and callers need no check of their own here.
    return offset <= size ? Span{data + offset, size - offset} : Span{};
  }
};

// The payload is a view of the walked bytes, not a copy, and lives no longer than they do.
struct Box {
  uint32_t type = 0;
  Span payload;
  size_t offset = 0;  // of the header, within the walked span
};

// Walks the boxes that fill a span.  A box whose stated size does not fit
// in what is left of the span ends the walk: the rest is damaged.
class BoxWalker {
 public:
  explicit BoxWalker(Span span) : span_(span) {}
  // The end of the span and a damaged box both return false, and pos_ then stays put, so a further
  // call returns false again.
  bool Next(Box* box) {
    if (!span_.Has(pos_, 8)) return false;
    const uint8_t* p = span_.data + pos_;
    uint64_t size = ReadBe32(p);
    size_t header = 8;
    // A 32-bit size of 1 announces a 64-bit size after the type, which makes the header 16 bytes
    // long.
    if (size == 1) {
      if (!span_.Has(pos_, 16)) return false;
      size = ReadBe64(p + 8);
      header = 16;
    } else if (size == 0) {
      // Size 0 means that the box runs to the end of what encloses it.
      size = span_.size - pos_;
    }
    // The lower bound keeps the payload size below from wrapping and makes each step move on by at
    // least 8 bytes, so the walk ends.
    if (size < header || size > span_.size - pos_) return false;
    box->type = ReadBe32(p + 4);
    box->payload = Span{p + header, static_cast<size_t>(size) - header};
    box->offset = pos_;
    pos_ += static_cast<size_t>(size);
    return true;
  }

 private:
  Span span_;
  size_t pos_ = 0;
};

// Looks at the direct children of the span, not deeper, and takes the first match. The payload is
// left untouched when there is none.
bool FindBox(Span span, uint32_t type, Span* payload) {
  BoxWalker walker(span);
  Box box;
  while (walker.Next(&box)) {
    if (box.type == type) {
      *payload = box.payload;
      return true;
    }
  }
  return false;
}

// A full box's version; its payload then starts after version and flags.
bool FullBox(Span* payload, int* version, uint32_t* flags = nullptr) {
  if (!payload->Has(0, 4)) return false;
  *version = payload->data[0];
  // The version takes the top byte and the flags the other 24 bits: bytes 01 00 02 05 are version
  // 1 with flags 0x205.
  if (flags != nullptr) *flags = ReadBe32(payload->data) & 0xFFFFFF;
  *payload = payload->From(4);
  return true;
}

// An expandable descriptor size of ISO/IEC 14496-1 (8.3.3).
bool ReadDescriptor(Span span, size_t* pos, int* tag, Span* body) {
  if (!span.Has(*pos, 1)) return false;
  *tag = span.data[(*pos)++];
  size_t length = 0;
  for (int i = 0; i < 4; ++i) {
    if (!span.Has(*pos, 1)) return false;
    const uint8_t byte = span.data[(*pos)++];
    // Seven bits of length per byte, the high bit saying that another follows: 0x81 0x05 is 1 *
    // 128 + 5 = 133. The loop stops at four bytes, so the length stays below 2^28.
    length = (length << 7) | (byte & 0x7Fu);
    if ((byte & 0x80) == 0) break;
  }
  if (!span.Has(*pos, length)) return false;
  *body = Span{span.data + *pos, length};
  *pos += length;
  return true;
}

// The AudioSpecificConfig in an esds box (ES_Descriptor, 14496-1 7.2.6.5).
bool ReadEsds(Span esds, int* object_type_indication,
              std::vector<uint8_t>* config) {
  int version = 0;
  if (!FullBox(&esds, &version)) return false;
  size_t pos = 0;
  int tag = 0;
  Span es;
  // Tag 3 is the ES_Descriptor. Its first three bytes are a 16-bit ID and the flags that tell
  // which optional fields come next.
  if (!ReadDescriptor(esds, &pos, &tag, &es) || tag != 3 || !es.Has(0, 3)) {
    return false;
  }
  const uint8_t flags = es.data[2];
  // The optional fields may push this position past the end of the descriptor. ReadDescriptor
  // checks it before reading, so the additions below need no check.
  size_t at = 3;
  if (flags & 0x80) at += 2;  // dependsOn_ES_ID
  if (flags & 0x40) {         // URL
    if (!es.Has(at, 1)) return false;
    at += 1 + es.data[at];
  }
  if (flags & 0x20) at += 2;  // OCR_ES_Id
  Span decoder;
  // Descriptors before the DecoderConfigDescriptor (tag 4) are passed over. Running out of them
  // ends the loop with a failure.
  do {
    if (!ReadDescriptor(es, &at, &tag, &decoder)) return false;
  } while (tag != 4);
  if (!decoder.Has(0, 13)) return false;
  *object_type_indication = decoder.data[0];
  // The object type, stream type, buffer size and two bit rates take 13 bytes, and the nested
  // descriptors follow. Tag 5 among them holds the AudioSpecificConfig.
  size_t dpos = 13;
  Span specific;
  while (ReadDescriptor(decoder, &dpos, &tag, &specific)) {
    if (tag == 5) {
      config->assign(specific.data, specific.data + specific.size);
      return true;
    }
  }
  // A missing tag 5 is not a failure: the object type is still reported, with an empty config, so
  // ReadMovie can name an unsupported profile by it.
  config->clear();
  return true;
}

// What the chosen track's sample tables and fragment defaults are.
struct SampleTables {
  // These spans start out as whole box payloads inside State::movie. ReadMovie later narrows stsz,
  // stsc and stco to their bare entries, which is the form Next indexes.
  Span stsz, stsc, stco, stts;
  bool co64 = false;
  int stz2_bits = 0;  // 0: stsz; 4, 8 or 16: stz2
};

// What one trak box yields, whether or not it can be decoded. ReadMovie chooses among these and
// uses the first audio one to explain a refusal.
struct TrackCandidate {
  Mp4Track track;
  SampleTables tables;
  bool is_audio = false;
  uint32_t entry_type = 0;
  int object_type_indication = -1;  // -1: no esds
};

// Accepts an edit list only when it amounts to a plain trim: one edit of the media at normal
// speed, perhaps beside empty edits of zero duration.
void ReadEditList(Span edts, Mp4Track* track) {
  Span elst;
  int version = 0;
  if (!FindBox(edts, Fourcc("elst"), &elst) || !FullBox(&elst, &version) ||
      !elst.Has(0, 4)) {
    return;
  }
  // Set as soon as a list exists. Trim goes by edit_list_usable instead, which the early returns
  // below do not set.
  track->has_edit_list = true;
  const uint32_t count = ReadBe32(elst.data);
  // Version 1 entries hold a 64-bit duration, a 64-bit media time and a 32-bit rate (20 bytes). In
  // version 0 all three are 32-bit (12 bytes).
  const size_t entry_bytes = version == 1 ? 20 : 12;
  // Dividing the space avoids overflow in count * entry_bytes. A version 0 payload of 28 bytes has
  // room for (28 - 4) / 12 = 2 entries, so a count of 3 is refused.
  if (count == 0 || count > (elst.size - 4) / entry_bytes) return;
  int media_edits = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = elst.data + 4 + i * entry_bytes;
    const uint64_t duration = version == 1 ? ReadBe64(e) : ReadBe32(e);
    // The 32-bit form is widened through int32_t to keep its sign. Otherwise 0xFFFFFFFF, the mark
    // of an empty edit, would read as 4294967295 rather than -1.
    const int64_t media_time =
        version == 1
            ? static_cast<int64_t>(ReadBe64(e + 8))
            : static_cast<int64_t>(static_cast<int32_t>(ReadBe32(e + 4)));
    const uint32_t rate = ReadBe32(e + (version == 1 ? 16 : 8));
    if (media_time == -1) {
      if (duration != 0) return;  // a delayed start: not a plain trim
      continue;
    }
    // The rate is 16.16 fixed point, so 0x10000 is normal speed.
    if (media_time < 0 || rate != 0x10000) return;
    track->edit_media_time = media_time;
    track->edit_segment_duration = duration;
    ++media_edits;
  }
  // With two or more media edits the fields above hold the last one, which is no trim of the whole
  // track, so the list stays unusable.
  track->edit_list_usable = media_edits == 1;
}

// Reads the first sample entry and no further ones. An entry that is not mp4a still returns true
// with its type noted, because ReadMovie names that type in its error.
bool ReadSampleEntry(Span stsd, TrackCandidate* candidate) {
  int version = 0;
  if (!FullBox(&stsd, &version) || !stsd.Has(0, 4)) return false;
  BoxWalker entries(stsd.From(4));
  Box entry;
  if (!entries.Next(&entry)) return false;
  candidate->entry_type = entry.type;
  if (entry.type != Fourcc("mp4a") || !entry.payload.Has(0, 28)) return true;
  const uint8_t* p = entry.payload.data;
  const uint16_t sound_version = ReadBe16(p + 8);
  candidate->track.entry_channels = ReadBe16(p + 16);
  // The rate is 16.16 fixed point: 0xAC440000 >> 16 is 44100.
  candidate->track.entry_rate = ReadBe32(p + 24) >> 16;
  // Child boxes start after the fixed fields. QuickTime sound versions 1 and 2 extend these from
  // 28 bytes to 44 and 64, and starting too early would read fields as box headers.
  const size_t children = sound_version == 1   ? 44
                          : sound_version == 2 ? 64
                                               : 28;
  Span boxes = entry.payload.From(children);
  Span esds;
  Span wave;
  // QuickTime files may nest the esds in a wave box, so that is tried when none lies directly in
  // the entry.
  if (!FindBox(boxes, Fourcc("esds"), &esds) &&
      !(FindBox(boxes, Fourcc("wave"), &wave) &&
        FindBox(wave, Fourcc("esds"), &esds))) {
    return true;
  }
  if (!ReadEsds(esds, &candidate->object_type_indication,
                &candidate->track.audio_specific_config)) {
    // ReadEsds may have stored an object type before it failed. Going back to -1 makes a damaged
    // esds count as none, and the track is then not chosen.
    candidate->object_type_indication = -1;
  }
  return true;
}

// Collects the tables in whatever order they appear. A later box of a kind replaces an earlier
// one, and stsz and stz2 share one slot, as do stco and co64.
void ReadSampleTable(Span stbl, TrackCandidate* candidate) {
  BoxWalker walker(stbl);
  Box box;
  SampleTables& t = candidate->tables;
  while (walker.Next(&box)) {
    switch (box.type) {
      case Fourcc("stsd"):
        ReadSampleEntry(box.payload, candidate);
        break;
      case Fourcc("stsz"):
        t.stsz = box.payload;
        t.stz2_bits = 0;
        break;
      case Fourcc("stz2"):
        t.stsz = box.payload;
        // Byte 7 of the payload is the width of a size field, after version, flags and three
        // reserved bytes. For a width other than 4, 8 or 16 the span is cleared, and ReadMovie
        // then takes no samples from the table.
        t.stz2_bits = box.payload.Has(0, 8) ? box.payload.data[7] : 0;
        if (t.stz2_bits != 4 && t.stz2_bits != 8 && t.stz2_bits != 16) {
          t.stsz = Span{};
        }
        break;
      case Fourcc("stsc"):
        t.stsc = box.payload;
        break;
      case Fourcc("stco"):
      case Fourcc("co64"):
        t.stco = box.payload;
        t.co64 = box.type == Fourcc("co64");
        break;
      case Fourcc("stts"):
        t.stts = box.payload;
        break;
      default:
        break;
    }
  }
}

void ReadMedia(Span mdia, TrackCandidate* candidate) {
  Span payload;
  int version = 0;
  if (FindBox(mdia, Fourcc("mdhd"), &payload) && FullBox(&payload, &version)) {
    // Two time stamps come first, 4 bytes each in version 0 and 8 each in version 1, so the
    // timescale is at 8 or 16. The duration after it is 4 or 8 bytes wide.
    const size_t at = version == 1 ? 16 : 8;
    if (payload.Has(at, version == 1 ? 12 : 8)) {
      candidate->track.media_timescale = ReadBe32(payload.data + at);
      candidate->track.media_duration = version == 1
                                            ? ReadBe64(payload.data + at + 4)
                                            : ReadBe32(payload.data + at + 4);
    }
  }
  // The version and flags were not stripped here: they and a 4-byte field put the handler type at
  // offset 8.
  if (FindBox(mdia, Fourcc("hdlr"), &payload) && payload.Has(8, 4)) {
    candidate->is_audio = ReadBe32(payload.data + 8) == Fourcc("soun");
  }
  Span minf;
  Span stbl;
  if (FindBox(mdia, Fourcc("minf"), &minf) &&
      FindBox(minf, Fourcc("stbl"), &stbl)) {
    ReadSampleTable(stbl, candidate);
  }
}

TrackCandidate ReadTrack(Span trak) {
  TrackCandidate candidate;
  BoxWalker walker(trak);
  Box box;
  while (walker.Next(&box)) {
    Span payload = box.payload;
    int version = 0;
    if (box.type == Fourcc("tkhd") && FullBox(&payload, &version)) {
      // As in mdhd, two time stamps whose width depends on the version precede the field wanted,
      // here the track ID.
      const size_t at = version == 1 ? 16 : 8;
      if (payload.Has(at, 4))
        candidate.track.track_id = ReadBe32(payload.data + at);
    } else if (box.type == Fourcc("edts")) {
      ReadEditList(box.payload, &candidate.track);
    } else if (box.type == Fourcc("mdia")) {
      ReadMedia(box.payload, &candidate);
    }
  }
  return candidate;
}

// Sixteen digits fill 64 bits exactly, so the shift loses nothing. Empty or non-hex text is
// refused and leaves the value alone: "00000840" gives 2112.
bool ParseHex(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 16) return false;
  uint64_t v = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    v = (v << 4) | static_cast<uint64_t>(digit);
  }
  *value = v;
  return true;
}

// The value of iTunSMPB: " 00000000 PRIMING PADDING COUNT ..." in hex.
void ReadSmpbValue(Span text, Mp4Track* track) {
  std::string value(reinterpret_cast<const char*>(text.data),
                    std::min<size_t>(text.size, 256));
  std::vector<std::string> words;
  size_t pos = 0;
  while (words.size() < 4) {
    pos = value.find_first_not_of(' ', pos);
    if (pos == std::string::npos) break;
    // find returns npos when no space follows, and min turns that into the end of the text, so the
    // last word is kept.
    const size_t end = std::min(value.find(' ', pos), value.size());
    words.push_back(value.substr(pos, end - pos));
    pos = end;
  }
  uint64_t fields[4] = {};
  if (words.size() < 4) return;
  for (size_t i = 0; i < 4; ++i) {
    if (!ParseHex(words[i], &fields[i])) return;
  }
  // The track is changed only after all four words have parsed and fit, so a malformed tag leaves
  // no partial values. " 00000000 00000840 000001C0 00000000000A0000" gives priming 2112, padding
  // 448 and a count of 655360.
  if (fields[1] > UINT32_MAX || fields[2] > UINT32_MAX) return;
  track->has_itunsmpb = true;
  track->smpb_priming = static_cast<uint32_t>(fields[1]);
  track->smpb_padding = static_cast<uint32_t>(fields[2]);
  track->smpb_sample_count = fields[3];
}

// A text box of an iTunes '----' item (mean, name): version, flags, text.
std::string ItemText(Span box) {
  if (!box.Has(0, 4)) return "";
  return std::string(reinterpret_cast<const char*>(box.data) + 4,
                     std::min<size_t>(box.size - 4, 64));
}

// udta/meta/ilst: looks for the '----' item com.apple.iTunes:iTunSMPB.
void ReadUserData(Span udta, Mp4Track* track) {
  Span meta;
  if (!FindBox(udta, Fourcc("meta"), &meta)) return;
  // ISO meta is a full box; QuickTime's is not: its first child follows.
  if (meta.Has(0, 8) && ReadBe32(meta.data + 4) != Fourcc("hdlr")) {
    // Offset 4 holds the first child's type in QuickTime's form, but its size in the ISO form,
    // where four bytes of version and flags come first. Those are dropped here so that FindBox
    // starts on a box header.
    meta = meta.From(4);
  }
  Span ilst;
  if (!FindBox(meta, Fourcc("ilst"), &ilst)) return;
  BoxWalker items(ilst);
  Box item;
  while (items.Next(&item)) {
    if (item.type != Fourcc("----")) continue;
    // The three parts are gathered before they are compared, so their order within the item does
    // not matter.
    std::string mean;
    std::string name;
    Span data;
    bool has_data = false;
    BoxWalker parts(item.payload);
    Box part;
    while (parts.Next(&part)) {
      if (part.type == Fourcc("mean")) mean = ItemText(part.payload);
      if (part.type == Fourcc("name")) name = ItemText(part.payload);
      if (part.type == Fourcc("data") && part.payload.Has(0, 8)) {
        // Eight bytes of type and locale precede the text of a data box.
        data = part.payload.From(8);
        has_data = true;
      }
    }
    if (has_data && mean == "com.apple.iTunes" && name == "iTunSMPB") {
      ReadSmpbValue(data, track);
      return;
    }
  }
}

// Computes value * to / from, with halves rounded up: 1025 at 44100 becomes 512.5 and so 513 at
// 22050. The product of two 64-bit numbers needs 128 bits. A zero divisor gives 0, and a result
// too large gives UINT64_MAX.
uint64_t ScaleRounded(uint64_t value, uint64_t to, uint64_t from) {
  if (from == 0) return 0;
  const unsigned __int128 product =
      static_cast<unsigned __int128>(value) * to + from / 2;
  const unsigned __int128 result = product / from;
  return result > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(result);
}

}  // namespace

struct Mp4Reader::State {
  // The spans in tables point into this buffer, so it must not change once ReadMovie has filled
  // it.
  std::vector<uint8_t> movie;
  SampleTables tables;
  uint64_t file_size = 0;  // 0: unknown (a pipe)
  // Top-level walk: where the next box starts.
  uint64_t next_box = 0;
  bool last_box = false;
  // The movie box's tables.
  uint64_t sample_count = 0;
  // The common size of the samples, or 0 when each has its own entry in the size table.
  uint32_t fixed_size = 0;
  uint64_t chunk_count = 0;
  uint32_t stsc_count = 0;
  uint64_t table_index = 0;
  uint64_t next_chunk = 0;
  // Moves forward only, which works because Next visits the chunks in ascending order.
  uint32_t stsc_entry = 0;
  uint64_t left_in_chunk = 0;
  uint64_t table_offset = 0;
  // Starts as true, so a movie box without complete tables sends Next straight to the fragments.
  bool table_done = true;
  // Fragment defaults from trex.
  uint32_t trex_duration = 0;
  uint32_t trex_size = 0;
  // The movie fragment being read.
  std::vector<uint8_t> fragment;
  uint64_t fragment_offset = 0;
  // Both walkers hold spans into fragment. A null pointer means that no box of that level is open.
  std::unique_ptr<BoxWalker> trafs;
  std::unique_ptr<BoxWalker> truns;
  bool traf_first = true;  // no track fragment of this moof read yet
  uint64_t base_offset = 0;
  uint64_t data_end = 0;  // end of the previous run's data
  uint32_t default_size = 0;
  // The track run being read.
  uint32_t run_left = 0;
  const uint8_t* run_entry = nullptr;
  size_t run_entry_bytes = 0;
  uint32_t run_flags = 0;
  uint64_t run_offset = 0;
  // Media data read from a pipe before the movie box: where each block
  // starts in the input, and its bytes.
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> buffered;
  uint64_t buffered_bytes = 0;
  uint64_t samples = 0;       // handed out so far
  uint64_t sample_bytes = 0;  // their sizes (at least 1 each)
  // Backs the data pointer of samples read from the input, so their bytes last until the next
  // sample is read. Samples found in buffered point there instead.
  std::vector<uint8_t> sample;
};

Mp4Reader::Mp4Reader(ByteInput* input) : input_(input), state_(new State) {}

Mp4Reader::~Mp4Reader() = default;

uint64_t Mp4Reader::bytes_read() const { return input_->position(); }

namespace {

struct TopBox {
  uint32_t type = 0;
  uint64_t offset = 0;
  uint64_t header = 0;
  uint64_t size = 0;  // whole box; to the end of the input for size 0
  bool to_end = false;
};

// Reads the header of the top-level box at the input's position.
bool ReadTopBox(ByteInput* input, uint64_t file_size, TopBox* box) {
  const uint8_t* p = nullptr;
  // Sixteen bytes cover the long header, but 8 are enough for a short one, as in an empty box at
  // the very end. Peeking leaves the position at the box's start, which is recorded below.
  const size_t got = input->Peek(16, &p);
  if (got < 8) return false;
  box->offset = input->position();
  box->type = ReadBe32(p + 4);
  box->size = ReadBe32(p);
  box->header = 8;
  box->to_end = false;
  if (box->size == 1) {
    if (got < 16) return false;
    box->size = ReadBe64(p + 8);
    box->header = 16;
  } else if (box->size == 0) {
    box->to_end = true;
    // When the input's size is unknown the box gets the largest size, and to_end tells callers not
    // to compute an end from it.
    box->size = file_size > box->offset ? file_size - box->offset : UINT64_MAX;
  }
  return box->size >= box->header;
}

// Reads `size` bytes at the input's position into `out`, growing it only as
// bytes arrive.
bool ReadWhole(ByteInput* input, uint64_t size, std::vector<uint8_t>* out) {
  out->clear();
  constexpr size_t kStep = 1 << 20;
  while (out->size() < size) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(kStep, size - out->size()));
    const size_t have = out->size();
    out->resize(have + want);
    const size_t got = input->Read(out->data() + have, want);
    // After a short read the vector holds a tail that was never filled, so callers must give up on
    // its contents.
    if (got < want) return false;
  }
  return true;
}

}  // namespace

bool Mp4Reader::Open(std::string* error) {
  State& s = *state_;
  s.file_size = input_->seekable() ? input_->size() : 0;
  bool have_movie = false;
  while (!have_movie) {
    TopBox box;
    if (!ReadTopBox(input_, s.file_size, &box)) {
      *error = input_->failed() ? input_->ReadError()
                                : "no movie box (moov): not a playable MP4";
      return false;
    }
    const uint64_t end = box.to_end ? UINT64_MAX : box.offset + box.size;
    switch (box.type) {
      case Fourcc("ftyp"): {
        // The major brand follows the 8-byte header. It is peeked at, and the seek after the
        // switch then passes the box.
        const uint8_t* p = nullptr;
        if (input_->Peek(12, &p) >= 12)
          track_.major_brand = FourccText(ReadBe32(p + 8));
        break;
      }
      case Fourcc("moov"):
        if (!ReadMovie(box.offset + box.header, box.size - box.header, error)) {
          return false;
        }
        have_movie = true;
        break;
      case Fourcc("mdat"):
        // A seekable input can return to the media data later. A pipe cannot, so its bytes are
        // kept until the movie box tells where the samples are.
        if (!input_->seekable() &&
            !BufferMediaData(box.offset + box.header, box.size - box.header,
                             box.to_end, error)) {
          return false;
        }
        break;
      case Fourcc("moof"):
        *error = "movie fragment before the movie box (moov)";
        return false;
      default:
        break;
    }
    if (!have_movie && (box.to_end || !input_->SeekTo(end))) {
      *error = "no movie box (moov): not a playable MP4";
      return false;
    }
  }
  // ReadMovie has consumed the box exactly, so the position is where the next top-level box
  // starts. On a pipe the call below may move it past an mdat box.
  s.next_box = input_->position();
  EnterFollowingMediaData();
  return true;
}

bool Mp4Reader::BufferMediaData(uint64_t offset, uint64_t size, bool to_end,
                                std::string* error) {
  State& s = *state_;
  if (to_end) {
    *error = "no movie box (moov): the media data runs to the end";
    return false;
  }
  // The limit covers all mdat boxes together. Because each accepted size passed this test,
  // buffered_bytes stays within the limit and the subtraction cannot wrap.
  if (size > kMaxBufferedMediaBytes - s.buffered_bytes) {
    *error = "the movie box (moov) follows more media data than the " +
             std::to_string(kMaxBufferedMediaBytes >> 20) +
             " MB a pipe is buffered for: name the file instead";
    return false;
  }
  s.buffered.emplace_back(offset, std::vector<uint8_t>());
  if (!input_->SeekTo(offset) ||
      !ReadWhole(input_, size, &s.buffered.back().second)) {
    *error = "the input ends inside its media data (mdat)";
    return false;
  }
  s.buffered_bytes += size;
  return true;
}

bool Mp4Reader::ReadMovie(uint64_t offset, uint64_t size, std::string* error) {
  State& s = *state_;
  if (size > kMaxMovieBytes ||
      (s.file_size != 0 && size > s.file_size - offset)) {
    *error = size > kMaxMovieBytes ? "movie box (moov) too large"
                                   : "movie box (moov) cut short";
    return false;
  }
  if (!input_->SeekTo(offset) || !ReadWhole(input_, size, &s.movie)) {
    *error = "movie box (moov) cut short";
    return false;
  }
  const Span moov{s.movie.data(), s.movie.size()};
  BoxWalker walker(moov);
  Box box;
  TrackCandidate chosen;
  TrackCandidate first_audio;
  bool have_chosen = false;
  bool have_audio = false;
  Span mvex;
  while (walker.Next(&box)) {
    Span payload = box.payload;
    int version = 0;
    if (box.type == Fourcc("mvhd") && FullBox(&payload, &version)) {
      const size_t at = version == 1 ? 16 : 8;
      if (payload.Has(at, 4))
        track_.movie_timescale = ReadBe32(payload.data + at);
    } else if (box.type == Fourcc("udta")) {
      ReadUserData(box.payload, &track_);
    } else if (box.type == Fourcc("mvex")) {
      mvex = box.payload;
      track_.fragmented = true;
    } else if (box.type == Fourcc("trak") && !have_chosen) {
      TrackCandidate candidate = ReadTrack(box.payload);
      if (!candidate.is_audio) continue;
      // Kept for the error message: when no track qualifies, the first audio track is the one
      // whose shortcoming is reported.
      if (!have_audio) first_audio = candidate;
      have_audio = true;
      AudioConfig config;
      std::string ignored;
      const std::vector<uint8_t>& asc = candidate.track.audio_specific_config;
      // Object types 0x40 and 0x67 are MPEG-4 audio and MPEG-2 AAC LC. The first can carry many
      // codecs, so the parsed config must also name core object type 2, AAC LC.
      if (candidate.entry_type == Fourcc("mp4a") &&
          (candidate.object_type_indication == 0x40 ||
           candidate.object_type_indication == 0x67) &&
          ParseAudioConfig(asc.data(), asc.size(), &config, &ignored) &&
          config.core_object_type == 2) {
        candidate.track.config = config;
        chosen = candidate;
        have_chosen = true;
      }
    }
  }
  if (!have_chosen) {
    *error = !have_audio ? "no audio track" : "";
    if (have_audio) {
      const TrackCandidate& c = first_audio;
      AudioConfig config;
      const std::vector<uint8_t>& asc = c.track.audio_specific_config;
      std::string why;
      // The tests run from the outside in (sample entry, object type, config), so the message
      // names the first thing that rules the track out.
      if (c.entry_type != Fourcc("mp4a")) {
        *error = "no AAC audio track (the audio is '" +
                 FourccText(c.entry_type) + "')";
      } else if (c.object_type_indication == 0x66 ||
                 c.object_type_indication == 0x68) {
        *error = std::string("unsupported profile ") +
                 (c.object_type_indication == 0x66 ? "AAC Main" : "AAC SSR") +
                 " (only AAC LC is decoded)";
      } else if (c.object_type_indication != 0x40 &&
                 c.object_type_indication != 0x67) {
        *error = "no AAC audio track (the mp4a track is not MPEG-4 audio)";
      } else if (!ParseAudioConfig(asc.data(), asc.size(), &config, &why)) {
        *error = "invalid AudioSpecificConfig: " + why;
      } else {
        *error = UnsupportedReason(config);
      }
      if (error->empty()) *error = "no AAC LC audio track";
    }
    return false;
  }
  // So far track_ holds what belongs to the whole movie: brand, timescale, fragment flag and
  // iTunSMPB values. Assigning the chosen track overwrites it, so these are saved and put back.
  const std::string movie_brand = track_.major_brand;
  const uint32_t movie_timescale = track_.movie_timescale;
  const bool fragmented = track_.fragmented;
  const bool has_smpb = track_.has_itunsmpb;
  const Mp4Track tags = track_;
  track_ = chosen.track;
  track_.major_brand = movie_brand;
  track_.movie_timescale = movie_timescale;
  track_.fragmented = fragmented;
  if (has_smpb) {
    track_.has_itunsmpb = true;
    track_.smpb_priming = tags.smpb_priming;
    track_.smpb_padding = tags.smpb_padding;
    track_.smpb_sample_count = tags.smpb_sample_count;
  }
  s.tables = chosen.tables;

  // Fragment defaults of the track.
  BoxWalker trexes(mvex);
  // Without an mvex box the span is empty and the loop ends at once, leaving the defaults at 0.
  while (trexes.Next(&box)) {
    Span trex = box.payload;
    int version = 0;
    if (box.type == Fourcc("trex") && FullBox(&trex, &version) &&
        trex.Has(0, 20) && ReadBe32(trex.data) == track_.track_id) {
      s.trex_duration = ReadBe32(trex.data + 8);
      s.trex_size = ReadBe32(trex.data + 12);
    }
  }

  // The movie box's sample tables; counts are limited to what their boxes
  // hold.
  SampleTables& t = s.tables;
  Span stsz = t.stsz;
  Span stsc = t.stsc;
  Span stco = t.stco;
  int version = 0;
  // All three tables are needed to place a sample. If one is missing or too short, table_done
  // keeps its initial true and the movie box contributes no samples.
  if (FullBox(&stsz, &version) && stsz.Has(0, 8) && FullBox(&stsc, &version) &&
      stsc.Has(0, 4) && FullBox(&stco, &version) && stco.Has(0, 4)) {
    // An stz2 box has no common size: the word here holds its reserved bytes and field width, and
    // must not be taken for one.
    s.fixed_size = t.stz2_bits == 0 ? ReadBe32(stsz.data) : 0;
    uint64_t count = ReadBe32(stsz.data + 4);
    if (s.fixed_size == 0) {
      const uint64_t bits = t.stz2_bits == 0 ? 32 : t.stz2_bits;
      // With 4-bit fields, 10 bytes of entries hold 10 * 8 / 4 = 20 sizes, so a higher count is
      // cut to 20. A common size needs no entries, and its count is held in check by ReadSample's
      // byte total.
      count = std::min<uint64_t>(count, (stsz.size - 8) * 8 / bits);
    }
    s.sample_count = count;
    s.stsc_count = static_cast<uint32_t>(
        std::min<uint64_t>(ReadBe32(stsc.data), (stsc.size - 4) / 12));
    s.chunk_count = std::min<uint64_t>(ReadBe32(stco.data),
                                       (stco.size - 4) / (t.co64 ? 8 : 4));
    t.stsz = stsz.From(8);
    t.stsc = stsc.From(4);
    t.stco = stco.From(4);
    s.table_done =
        s.sample_count == 0 || s.chunk_count == 0 || s.stsc_count == 0;
    track_.table_samples = s.table_done ? 0 : s.sample_count;
  }
  return true;
}

// On a pipe, the media data box that follows the movie or a fragment is
// entered at once: its samples are read from here on, and the walk of the
// top-level boxes resumes after it.
void Mp4Reader::EnterFollowingMediaData() {
  State& s = *state_;
  TopBox box;
  // If the next box is something else it has only been peeked at, and next_box still points to it
  // for Next to read.
  if (input_->seekable() || !ReadTopBox(input_, 0, &box) ||
      box.type != Fourcc("mdat")) {
    return;
  }
  if (!input_->SeekTo(box.offset + box.header)) return;
  s.last_box = box.to_end;
  s.next_box = box.to_end ? UINT64_MAX : box.offset + box.size;
}

bool Mp4Reader::LoadFragment(uint64_t offset, uint64_t size,
                             std::string* error) {
  State& s = *state_;
  if (size > kMaxMovieBytes ||
      (s.file_size != 0 && size > s.file_size - offset)) {
    *error = "movie fragment box (moof) too large or cut short";
    return false;
  }
  if (!input_->SeekTo(offset) || !ReadWhole(input_, size, &s.fragment)) {
    *error = "movie fragment box (moof) cut short";
    return false;
  }
  // Made after the read, because filling the buffer can move it. The run walker is dropped next,
  // since it would still point into the previous fragment.
  s.trafs.reset(new BoxWalker(Span{s.fragment.data(), s.fragment.size()}));
  s.truns.reset();
  s.traf_first = true;
  s.run_left = 0;
  return true;
}

// A sample that cannot be used but does not stop the reading returns kSample with null data and a
// reason in damage. kError means that nothing further can be read.
Mp4Reader::Status Mp4Reader::ReadSample(uint64_t offset, uint64_t size,
                                        Mp4Sample* sample, std::string* error) {
  State& s = *state_;
  sample->offset = offset;
  sample->index = s.samples++;
  sample->size = static_cast<size_t>(std::min<uint64_t>(size, SIZE_MAX));
  sample->data = nullptr;
  sample->damage.clear();
  // Samples follow each other through the file, so one that lies beyond its
  // end means that the file was cut short: nothing after it can be read.
  const char* cut_short = "the input ends inside its media data (sample ";
  // Samples occupy distinct bytes: tables that describe more samples than
  // the input holds (a count of billions, chunks that overlap) are damaged,
  // and stopping there bounds the work a hostile file can cause.
  s.sample_bytes += std::max<uint64_t>(size, 1);
  const uint64_t here = input_->position();
  const uint64_t end = offset + size < offset ? UINT64_MAX : offset + size;
  // The input's known extent: the file size, or on a pipe this sample's end or the position
  // already reached, whichever is further. The running total may exceed it by one maximal sample
  // before the tables count as damaged.
  const uint64_t held = s.file_size != 0 ? s.file_size
                        : offset >= here ? end
                                         : here;
  if (s.sample_bytes > held + kMaxSampleBytes) {
    *error = "the sample tables describe more data than the input holds";
    return Status::kError;
  }
  if (s.file_size != 0 &&
      (offset > s.file_size || size > s.file_size - offset)) {
    *error = cut_short + std::to_string(sample->index) + " and later lost)";
    return Status::kError;
  }
  if (size > kMaxSampleBytes) {
    // A pipe still has to pass over it: the sample must be there.
    if (!input_->seekable() && offset >= here && !input_->SeekTo(end)) {
      *error = cut_short + std::to_string(sample->index) + " and later lost)";
      return Status::kError;
    }
    sample->damage = "sample of " + std::to_string(size) +
                     " bytes, larger than any AAC frame";
    return Status::kSample;
  }
  for (const auto& block : s.buffered) {
    const std::vector<uint8_t>& bytes = block.second;
    // The comparisons run in this order so that neither subtraction can wrap. A sample must lie
    // wholly in one block, and is then handed out without a copy.
    if (offset >= block.first && offset - block.first <= bytes.size() &&
        size <= bytes.size() - (offset - block.first)) {
      sample->data = bytes.data() + (offset - block.first);
      return Status::kSample;
    }
  }
  // Tested after the buffered blocks, which also lie behind the position. It counts as damage, not
  // as an error, because later samples may still be ahead.
  if (!input_->seekable() && offset < input_->position()) {
    sample->damage = "sample data lies before the position a pipe has reached";
    return Status::kSample;
  }
  // The larger sizes were turned away above, so the read below fits. Asking for the same size on
  // each call also means that the buffer is allocated once.
  s.sample.resize(kMaxSampleBytes);
  if (!input_->SeekTo(offset) ||
      input_->Read(s.sample.data(), static_cast<size_t>(size)) != size) {
    if (input_->failed()) {
      *error = input_->ReadError();
    } else {
      *error = cut_short + std::to_string(sample->index) + " and later lost)";
    }
    return Status::kError;
  }
  sample->data = s.sample.data();
  return Status::kSample;
}

Mp4Reader::Status Mp4Reader::Next(Mp4Sample* sample, std::string* error) {
  State& s = *state_;
  const SampleTables& t = s.tables;
  // The movie box's own samples first.
  while (!s.table_done) {
    // Whichever runs out first, samples or chunks, ends this stage.
    if (s.table_index >= s.sample_count) {
      s.table_done = true;
      break;
    }
    if (s.left_in_chunk == 0) {
      if (s.next_chunk >= s.chunk_count) {
        s.table_done = true;
        break;
      }
      const uint64_t chunk = s.next_chunk++;
      // Chunk numbers in stsc start at 1, while chunk starts at 0. With entries for chunks 1 and
      // 5, index 3 (chunk 4) stays on the first entry, and index 4 gives 5 <= 5 and moves to the
      // second.
      while (s.stsc_entry + 1 < s.stsc_count &&
             ReadBe32(t.stsc.data + (s.stsc_entry + 1) * 12) <= chunk + 1) {
        ++s.stsc_entry;
      }
      const uint8_t* entry = t.stsc.data + s.stsc_entry * 12;
      // A chunk that comes before the first entry's range gets no samples, and the loop goes on to
      // the next chunk.
      s.left_in_chunk = ReadBe32(entry) <= chunk + 1 ? ReadBe32(entry + 4) : 0;
      s.table_offset = t.co64 ? ReadBe64(t.stco.data + chunk * 8)
                              : ReadBe32(t.stco.data + chunk * 4);
      continue;
    }
    uint64_t size = s.fixed_size;
    const uint64_t i = s.table_index;
    if (size == 0) {
      switch (t.stz2_bits) {
        case 0:
          size = ReadBe32(t.stsz.data + i * 4);
          break;
        case 16:
          size = ReadBe16(t.stsz.data + i * 2);
          break;
        case 8:
          size = t.stsz.data[i];
          break;
        default:
          // Two sizes share a byte, the earlier one in the high half: 0x5A gives 5 for sample 0
          // and 10 for sample 1.
          size = (t.stsz.data[i / 2] >> ((i & 1) ? 0 : 4)) & 0xF;
          break;
      }
    }
    const uint64_t offset = s.table_offset;
    // Samples lie back to back in a chunk, so the next one starts where this one ends. The cursors
    // move before the read, so a damaged sample is not met again.
    s.table_offset += size;
    ++s.table_index;
    --s.left_in_chunk;
    return ReadSample(offset, size, sample, error);
  }
  // Then the movie fragments.
  for (;;) {
    // Each pass tries the innermost open level first: the run, then the track fragment's next run,
    // the fragment's next track fragment, and last the next top-level box.
    if (s.run_left > 0) {
      uint64_t size = s.default_size;
      const uint8_t* e = s.run_entry;
      size_t at = 0;
      if (s.run_flags & 0x100) at += 4;  // sample_duration
      // An entry stores duration, size, flags and composition offset in this order, each only if
      // its flag is set. The size therefore sits at 0, or at 4 behind a duration.
      if (s.run_flags & 0x200) size = ReadBe32(e + at);
      s.run_entry += s.run_entry_bytes;
      --s.run_left;
      const uint64_t offset = s.run_offset;
      s.run_offset += size;
      // A following run without a data offset of its own starts here.
      s.data_end = s.run_offset;
      return ReadSample(offset, size, sample, error);
    }
    if (s.truns) {
      Box box;
      if (s.truns->Next(&box)) {
        Span trun = box.payload;
        int version = 0;
        uint32_t flags = 0;
        if (box.type != Fourcc("trun") || !FullBox(&trun, &version, &flags) ||
            !trun.Has(0, 4)) {
          continue;
        }
        size_t at = 4;
        uint64_t start = s.data_end;
        if (flags & 0x1) {
          if (!trun.Has(at, 4)) continue;
          // The offset is signed. Widened to 64 bits, a negative one wraps to the right sum in
          // unsigned arithmetic: base 1000 and offset -8 give 992.
          const int32_t data_offset =
              static_cast<int32_t>(ReadBe32(trun.data + at));
          start = s.base_offset + static_cast<uint64_t>(int64_t{data_offset});
          at += 4;
        }
        if (flags & 0x4) at += 4;  // first_sample_flags
        size_t entry_bytes = 0;
        // The entry size follows from the flags: 0x301 has the duration and size bits set and
        // gives 8 bytes per sample.
        for (uint32_t bit : {0x100u, 0x200u, 0x400u, 0x800u}) {
          if (flags & bit) entry_bytes += 4;
        }
        // If the optional fields reach past the box this span is empty, and a run with per-sample
        // fields then gets a count of 0.
        const Span entries = trun.From(at);
        uint64_t count = ReadBe32(trun.data);
        // Without per-sample fields there is nothing to divide by, and the stated count stands
        // until ReadSample's checks stop it.
        if (entry_bytes > 0) {
          count = std::min<uint64_t>(count, entries.size / entry_bytes);
        }
        // A run of empty samples holds no audio.
        if ((flags & 0x200) == 0 && s.default_size == 0) count = 0;
        s.run_left = static_cast<uint32_t>(count);
        s.run_entry = entries.data;
        s.run_entry_bytes = entry_bytes;
        s.run_flags = flags;
        s.run_offset = start;
        continue;
      }
      s.truns.reset();
    }
    if (s.trafs) {
      Box box;
      if (s.trafs->Next(&box)) {
        if (box.type != Fourcc("traf")) continue;
        Span tfhd;
        int version = 0;
        uint32_t flags = 0;
        const uint64_t implicit_base =
            s.traf_first ? s.fragment_offset : s.data_end;
        s.traf_first = false;
        if (!FindBox(box.payload, Fourcc("tfhd"), &tfhd) ||
            !FullBox(&tfhd, &version, &flags) || !tfhd.Has(0, 4) ||
            ReadBe32(tfhd.data) != track_.track_id) {
          continue;
        }
        size_t at = 4;
        s.base_offset = implicit_base;
        // Flag 0x20000 sets the base to the start of the moof box. An explicit base offset (flag
        // 0x1) is read after it and so takes precedence.
        if (flags & 0x20000) s.base_offset = s.fragment_offset;
        if ((flags & 0x1) && tfhd.Has(at, 8)) {
          s.base_offset = ReadBe64(tfhd.data + at);
          at += 8;
        }
        if (flags & 0x2) at += 4;  // sample_description_index
        if (flags & 0x8) at += 4;  // default_sample_duration
        // The movie-wide default from trex applies unless this track fragment states its own.
        s.default_size = s.trex_size;
        if ((flags & 0x10) && tfhd.Has(at, 4)) {
          s.default_size = ReadBe32(tfhd.data + at);
        }
        // Makes the first run start at the base when it states no offset.
        s.data_end = s.base_offset;
        // Walks the whole traf payload again, tfhd included. The run stage above passes over
        // whatever is not a trun.
        s.truns.reset(new BoxWalker(box.payload));
        continue;
      }
      s.trafs.reset();
    }
    // The next top-level box.
    if (s.last_box || !input_->SeekTo(s.next_box)) return Status::kEnd;
    TopBox box;
    if (!ReadTopBox(input_, s.file_size, &box)) {
      if (input_->failed()) {
        *error = input_->ReadError();
        return Status::kError;
      }
      return Status::kEnd;
    }
    s.last_box = box.to_end;
    s.next_box = box.to_end ? UINT64_MAX : box.offset + box.size;
    // Fragments count only if the movie box announced them with an mvex box. Other boxes met here
    // are passed over by the next seek.
    if (box.type == Fourcc("moof") && track_.fragmented) {
      if (!LoadFragment(box.offset + box.header, box.size - box.header,
                        error)) {
        return Status::kError;
      }
      // The offset of the box itself, not of its payload, because data offsets in a fragment count
      // from the first byte of the moof header.
      s.fragment_offset = box.offset;
      EnterFollowingMediaData();
    }
  }
}

// A usable edit list wins over iTunSMPB. With neither, the trim is returned as it was constructed.
GaplessTrim Mp4Reader::Trim(uint32_t output_rate) const {
  GaplessTrim trim;
  const Mp4Track& t = track_;
  if (t.edit_list_usable && t.media_timescale != 0) {
    trim.source = GaplessTrim::Source::kEditList;
    trim.skip = ScaleRounded(static_cast<uint64_t>(t.edit_media_time),
                             output_rate, t.media_timescale);
    // The start above is in units of the media timescale, but the duration is in those of the
    // movie. A duration of 10000 at timescale 1000 gives 441000 samples at 44100. With duration 0
    // just the start is trimmed.
    if (t.edit_segment_duration != 0 && t.movie_timescale != 0) {
      trim.has_length = true;
      trim.length =
          ScaleRounded(t.edit_segment_duration, output_rate, t.movie_timescale);
    }
    return trim;
  }
  if (t.has_itunsmpb) {
    // iTunSMPB counts samples at the output rate of the whole codec: twice
    // the core's with SBR.
    uint32_t rate = output_rate;
    // Counts at the SBR rate have to shrink to the core's: with output at 22050 and an extension
    // rate of 44100, a priming of 2112 becomes 1056.
    if (t.config.sbr) {
      rate = t.config.extension_sampling_rate != 0
                 ? t.config.extension_sampling_rate
                 : 2 * output_rate;
    } else if (t.entry_rate == 2 * output_rate) {
      // The config does not signal SBR here, but a sample entry rate of twice the output is taken
      // as the rate the tag counts in.
      rate = t.entry_rate;
    }
    trim.source = GaplessTrim::Source::kItunSmpb;
    trim.skip = ScaleRounded(t.smpb_priming, output_rate, rate);
    trim.has_length = true;
    trim.length = ScaleRounded(t.smpb_sample_count, output_rate, rate);
    trim.padding = ScaleRounded(t.smpb_padding, output_rate, rate);
  }
  return trim;
}

}  // namespace aacdec
