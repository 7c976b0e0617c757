// SPDX-License-Identifier: BSD-2-Clause
#include "unit_source.h"

#include <cstdio>

#include "ts_reader.h"

namespace aacdec {
namespace {

std::string Uint(uint64_t value) { return std::to_string(value); }

// Fills `unit` from a framed ADTS frame.
void FromFrame(const AdtsFrame& frame, AccessUnit* unit) {
  // Only the pointer is taken, not the bytes, so the unit is good until the framer is asked for
  // its next frame.
  unit->data = frame.data;
  unit->size = frame.size;
  unit->offset = frame.offset;
  unit->header = frame.header;
  unit->truncated = frame.truncated;
  // The caller may pass the same unit again and again. Without this the damage text of an earlier
  // frame would stick to the next one. TsSource::Next sets its own text after this call, so that
  // order matters.
  unit->damage.clear();
}

// Everything but a frame or the end becomes kError. The framer's status carries no text, so the
// Next methods fetch the reason from the input.
UnitSource::Status FramerStatus(AdtsFramer::Status status) {
  switch (status) {
    case AdtsFramer::Status::kFrame:
      return UnitSource::Status::kUnit;
    case AdtsFramer::Status::kEnd:
      return UnitSource::Status::kEnd;
    default:
      return UnitSource::Status::kError;
  }
}

// ADTS frames, with ID3v2, APEv2 and ID3v1 tags around them skipped by
// their sizes; offsets count the leading tags too.  The frames are found
// in place in the framer's buffer, which the input is read straight into.
class AdtsSource : public UnitSource {
 public:
  // Bytes are pulled through a chain: the framer calls untagged_, which calls the input. The
  // second lambda holds `this`, so the object must stay where it was built.
  explicit AdtsSource(ByteInput* input)
      : input_(input),
        untagged_([input](uint8_t* buffer, size_t capacity) {
          return input->ReadSome(buffer, capacity);
        }),
        framer_(
            [this](uint8_t* buffer, size_t capacity) {
              return untagged_.Read(buffer, capacity);
            },
            untagged_.tail_trim()) {}

  Status Next(AccessUnit* unit, std::string* error) override {
    AdtsFrame frame;
    const Status status = FramerStatus(framer_.Next(&frame));
    if (status == Status::kError) *error = input_->ReadError();
    if (status == Status::kUnit) {
      FromFrame(frame, unit);
      // The framer counts from the first byte after the leading tags. With 2048 bytes of tags, a
      // frame it places at 300 is reported at 2348, its position in the input.
      unit->offset += untagged_.leading_bytes();
    }
    return status;
  }
  void Reject() override { framer_.Reject(); }
  std::string Where(const AccessUnit& unit) const override {
    return "frame at byte " + Uint(unit.offset);
  }
  uint64_t bytes_read() const override {
    return untagged_.leading_bytes() + framer_.bytes_read();
  }
  uint64_t bytes_skipped() const override { return framer_.bytes_skipped(); }
  const std::vector<InputTag>* tags() const override {
    return &untagged_.tags();
  }

 private:
  ByteInput* input_;
  UntaggedSource untagged_;
  // Must stay declared after untagged_: members are constructed in this order, and the framer's
  // initializer calls untagged_.tail_trim().
  AdtsFramer framer_;
};

class TsSource : public UnitSource {
 public:
  TsSource(ByteInput* input, bool m2ts)
      : input_(input),
        reader_(input, m2ts),
        framer_([this](uint8_t* buffer, size_t capacity) {
          return reader_.Read(buffer, capacity);
        }) {}

  // Has to succeed before the first Next, since the framer reads from the AAC stream that this
  // call finds.
  bool Open(std::string* error) { return reader_.Open(error); }
  const TsReader& reader() const { return reader_; }

  Status Next(AccessUnit* unit, std::string* error) override {
    AdtsFrame frame;
    const Status status = FramerStatus(framer_.Next(&frame));
    if (status == Status::kError) *error = input_->ReadError();
    if (status != Status::kUnit) return status;
    FromFrame(frame, unit);
    // Both the offset and the recorded losses are positions in the elementary stream, so they
    // compare directly. A frame of 400 bytes at 1000 asks about 1000 to 1399. The reader forgets
    // positions before the one asked for, so this is asked once per frame, in order. A touched
    // frame is still returned as a unit; only its damage text tells the caller not to decode it.
    if (reader_.LostInside(frame.offset, frame.offset + frame.size)) {
      unit->damage = "frame touched by lost or damaged transport packets";
    }
    return status;
  }
  void Reject() override { framer_.Reject(); }
  std::string Where(const AccessUnit& unit) const override {
    return "frame at byte " + Uint(unit.offset) + " of the AAC stream";
  }
  // Counts transport stream bytes, packet overhead included, while a unit's offset counts
  // elementary stream bytes. The two must not be compared.
  uint64_t bytes_read() const override { return reader_.bytes_read(); }
  uint64_t bytes_skipped() const override { return framer_.bytes_skipped(); }
  std::string LossSummary() const override {
    if (reader_.packets_lost() == 0) return "";
    return Uint(reader_.packets_lost()) + " transport packet loss(es)";
  }

 private:
  ByteInput* input_;
  TsReader reader_;
  AdtsFramer framer_;
};

class Mp4Source : public UnitSource {
 public:
  explicit Mp4Source(ByteInput* input) : reader_(input) {}

  bool Open(std::string* error) { return reader_.Open(error); }
  const Mp4Reader& reader() const { return reader_; }
  // Samples carry no header of their own, so this one is copied into every unit. Set it before the
  // first Next.
  void set_header(const AdtsHeader& header) { header_ = header; }

  Status Next(AccessUnit* unit, std::string* error) override {
    Mp4Sample sample;
    const Mp4Reader::Status status = reader_.Next(&sample, error);
    if (status == Mp4Reader::Status::kEnd) return Status::kEnd;
    if (status == Mp4Reader::Status::kError) return Status::kError;
    unit->data = sample.data;
    unit->size = sample.size;
    unit->offset = sample.offset;
    unit->header = header_;
    unit->truncated = false;
    unit->damage = sample.damage;
    // AccessUnit has no room for the sample number, so it is kept here for Where. Where therefore
    // names the sample returned last, whichever unit it is given; call it before the next Next.
    index_ = sample.index;
    return Status::kUnit;
  }
  std::string Where(const AccessUnit& unit) const override {
    return "sample " + Uint(index_) + " at byte " + Uint(unit.offset);
  }
  uint64_t bytes_read() const override { return reader_.bytes_read(); }

 private:
  Mp4Reader reader_;
  AdtsHeader header_;
  uint64_t index_ = 0;
};

std::string FormatSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", seconds);
  return text;
}

std::string Line(const char* label, const std::string& value) {
  std::string line = std::string(label) + ":";
  // Pads the label to a 20-column field so that the values line up: "Track:" gets 14 spaces. A
  // label of more than 19 characters would lose its end, as resize also cuts.
  line.resize(20, ' ');
  return line + value;
}

std::string DescribeConfig(const Mp4Track& track) {
  const AudioConfig& c = track.config;
  std::string text = "object type " + std::to_string(c.object_type) + " (" +
                     ObjectTypeName(c.object_type) + "), " +
                     Uint(c.sampling_rate) + " Hz";
  // In MPEG-4 Audio, index 15 is the escape for a rate written out in full, so there is no table
  // index to show.
  if (c.sampling_frequency_index != 15) {
    text += " (index " + std::to_string(c.sampling_frequency_index) + ")";
  }
  if (c.has_program_config) {
    text += ", program configuration with " +
            std::to_string(c.program_config.channels) + " channel(s)";
  } else {
    text +=
        ", channel configuration " + std::to_string(c.channel_configuration);
  }
  if (c.sbr) {
    text += ", SBR";
    if (c.extension_sampling_rate != 0) {
      text += " at " + Uint(c.extension_sampling_rate) + " Hz";
    }
  }
  if (c.ps) text += ", PS";
  return text;
}

std::string DescribeTrim(const GaplessTrim& trim, bool gapless,
                         const Mp4Track& track) {
  // Tested first because SetUpMp4 passes the trim it found even when it is not applied.
  if (!gapless) return "off (--no-gapless)";
  switch (trim.source) {
    case GaplessTrim::Source::kEditList: {
      std::string text =
          "edit list: " + Uint(trim.skip) + " priming samples skipped";
      if (trim.has_length) text += ", " + Uint(trim.length) + " samples kept";
      return text;
    }
    case GaplessTrim::Source::kItunSmpb:
      return "iTunSMPB: " + Uint(trim.skip) + " priming and " +
             Uint(trim.padding) + " padding samples trimmed, " +
             Uint(trim.length) + " samples kept";
    default:
      break;
  }
  return track.has_edit_list ? "none (the edit list is not a plain trim)"
                             : "none";
}

// Both failure exits come before the first write to `setup`, so a refused track leaves no
// half-filled description.
bool SetUpMp4(Mp4Source* source, bool gapless, StreamSetup* setup,
              std::string* error) {
  if (!source->Open(error)) return false;
  const Mp4Track& track = source->reader().track();
  const AudioConfig& config = track.config;
  const std::string unsupported = UnsupportedReason(config);
  if (!unsupported.empty()) {
    *error = unsupported;
    return false;
  }
  setup->raw = true;
  setup->sampling_rate = config.sampling_rate;
  setup->has_program_config = config.has_program_config;
  setup->program_config = config.program_config;
  AdtsHeader header;
  // The ADTS profile field is the audio object type minus one, so 1 stands for AAC LC.
  header.profile = 1;
  header.sampling_frequency_index = config.sampling_frequency_index;
  header.channel_configuration = config.channel_configuration;
  source->set_header(header);

  // SBR stated in the configuration comes first. Otherwise a track rate of exactly twice the
  // core's, such as 48000 against 24000, is taken as the sign of it. Either way this is a note and
  // decoding goes on.
  if (config.sbr) {
    setup->note = std::string(config.ps ? "HE-AAC v2" : "HE-AAC") +
                  ": only the AAC LC core is decoded, at " +
                  Uint(config.sampling_rate) + " Hz; the SBR" +
                  (config.ps ? " and PS extensions are" : " extension is") +
                  " not decoded";
  } else if (track.entry_rate == 2 * config.sampling_rate) {
    setup->note =
        "the track's rate is twice its AAC core's (implicit SBR): "
        "only the AAC LC core is decoded, at " +
        Uint(config.sampling_rate) + " Hz; the SBR extension is not decoded";
  }
  setup->container = "MP4";
  // Works on a copy, since trailing blanks are stripped: "M4A " is shown as "M4A". A brand of
  // blanks alone is left out.
  std::string brand = track.major_brand;
  while (!brand.empty() && brand.back() == ' ') brand.pop_back();
  if (!brand.empty()) {
    setup->container += " (brand " + brand + ")";
  }
  if (track.fragmented) setup->container += ", fragmented";
  // Worked out even with gapless off, because the Gapless line needs it; setup->trim then keeps
  // its defaults and nothing is cut.
  const GaplessTrim trim = source->reader().Trim(config.sampling_rate);
  if (gapless) setup->trim = trim;
  std::string track_line = "ID " + Uint(track.track_id) + ", mp4a, " +
                           std::to_string(track.entry_channels) +
                           " channel(s), timescale " +
                           Uint(track.media_timescale);
  setup->info_lines.push_back(Line("Track", track_line));
  setup->info_lines.push_back(Line("Audio config", DescribeConfig(track)));
  setup->info_lines.push_back(
      Line("Gapless", DescribeTrim(trim, gapless, track)));
  // Looks at the applied trim, not the one found: 441000 kept samples at 44100 Hz give 10 s. With
  // gapless off the media duration in timescale units is used instead, except for a fragmented
  // track, whose duration stays at -1, unknown.
  if (setup->trim.has_length) {
    setup->duration_seconds = static_cast<double>(setup->trim.length) /
                              static_cast<double>(config.sampling_rate);
  } else if (track.media_timescale != 0 && !track.fragmented) {
    setup->duration_seconds = static_cast<double>(track.media_duration) /
                              static_cast<double>(track.media_timescale);
  }
  if (setup->duration_seconds >= 0.0) {
    setup->info_lines.push_back(
        Line("Stated duration", FormatSeconds(setup->duration_seconds)));
  }
  return true;
}

}  // namespace

// The ADTS and transport stream sources keep the raw `input` pointer without owning it, so the
// input must outlive the returned source.
std::unique_ptr<UnitSource> OpenUnitSource(ByteInput* input, bool gapless,
                                           StreamSetup* setup,
                                           std::string* error) {
  const uint8_t* bytes = nullptr;
  const size_t got = input->Peek(kProbeBytes, &bytes);
  // Checked before probing, as a failed read could otherwise pass for a short or empty input and
  // be reported as such.
  if (input->failed()) {
    *error = input->ReadError();
    return nullptr;
  }
  // Stored before the choice is made, so the caller can see the kind even when null is returned.
  setup->kind = ProbeInput(bytes, got);
  switch (setup->kind) {
    case InputKind::kEmpty:
      *error = "empty input";
      return nullptr;
    case InputKind::kAdts:
    // An unrecognised input is tried as ADTS too. There is no opening step here, so an input
    // without frames shows only once Next is called.
    case InputKind::kUnknown:
      setup->container = "ADTS";
      return std::make_unique<AdtsSource>(input);
    case InputKind::kMpegTs:
    case InputKind::kM2ts: {
      const bool m2ts = setup->kind == InputKind::kM2ts;
      // Held by its concrete type because Open and reader() are not part of UnitSource. An early
      // return destroys it.
      auto source = std::make_unique<TsSource>(input, m2ts);
      if (!source->Open(error)) return nullptr;
      const TsReader& reader = source->reader();
      setup->container = m2ts ? "MPEG-TS (M2TS, 192-byte packets)" : "MPEG-TS";
      setup->info_lines.push_back(
          Line("Stream", "program " + std::to_string(reader.program_number()) +
                             ", PID " + std::to_string(reader.pid()) +
                             ", stream type 0x0F (ADTS)"));
      return source;
    }
    case InputKind::kMp4: {
      auto source = std::make_unique<Mp4Source>(input);
      if (!SetUpMp4(source.get(), gapless, setup, error)) return nullptr;
      return source;
    }
    default:
      *error = RefusalReason(setup->kind);
      return nullptr;
  }
}

}  // namespace aacdec
