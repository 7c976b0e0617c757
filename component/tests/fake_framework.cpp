// SPDX-License-Identifier: BSD-2-Clause
// Recording stand-in for the media-component framework (see the header).
#include "fake_framework.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fake {
namespace {

// Stands in for the framework with one static record of calls, arguments, allocations and events
// that tests inspect. The VelaMeAudio functions pass through Enter, which notes the name and looks
// up an injected result, though some of them ignore that result. DecoderSetBuffer keeps the two
// buffers of a step, and the later calls of the step work on them and on pending_pcm in the
// context. VelaMeAudioInit creates the context and DestroyInstance frees it. Reset puts the whole
// record back to its initial state.
Framework &Instance() {
  static Framework framework;
  return framework;
}

// Records the call and returns the injected result (0 when none).
vomx::OMX_ERRORTYPE Enter(const char *name) {
  Framework &f = Instance();
  f.calls.emplace_back(name);
  // Looking up a name does not use up the entry, so an injected failure hits every call of that
  // name until the test removes it or Reset runs.
  const auto it = f.fail.find(name);
  return it == f.fail.end() ? vomx::OMX_ErrorNone : it->second;
}

// Removes every entry equal to the pointer and does nothing if there is none.
void Forget(std::vector<void *> *list, void *pointer) {
  list->erase(std::remove(list->begin(), list->end(), pointer), list->end());
}

// Only the major and minor parts matter to VelaMeAudioCheckCommonParameter; a record with another
// revision or step still passes.
vomx::OMX_VERSIONTYPE Version112() {
  vomx::OMX_VERSIONTYPE v;
  v.s.nVersionMajor = 1;
  v.s.nVersionMinor = 1;
  v.s.nRevision = 2;
  v.s.nStep = 0;
  return v;
}

// Positions without a bit of their own, ChannelNone among them, give 0 and so leave a map
// unchanged when combined into it.
uint32_t MapBitOf(vomx::OMX_AUDIO_CHANNELTYPE position) {
  switch (position) {
    case vomx::OMX_AUDIO_ChannelLF:
      return VELA_MAP_LF;
    case vomx::OMX_AUDIO_ChannelRF:
      return VELA_MAP_RF;
    case vomx::OMX_AUDIO_ChannelCF:
      return VELA_MAP_CF;
    case vomx::OMX_AUDIO_ChannelLFE:
      return VELA_MAP_LFE;
    case vomx::OMX_AUDIO_ChannelLS:
      return VELA_MAP_LS;
    case vomx::OMX_AUDIO_ChannelRS:
      return VELA_MAP_RS;
    default:
      return 0;
  }
}

// Packs the channels present to the front in slot order, with bit n of the map standing for slot
// n. Bits 0 and 1 give LF, RF; bit 2 alone puts CF in the first entry. Bits beyond the slots are
// ignored.
void SetMappingFromMap(vomx::OMX_AUDIO_PARAM_PCMMODETYPE *pcm, uint32_t map) {
  static const vomx::OMX_AUDIO_CHANNELTYPE kOrder[VELA_PCM_CHANNEL_SLOTS] = {
      vomx::OMX_AUDIO_ChannelLF, vomx::OMX_AUDIO_ChannelRF,
      vomx::OMX_AUDIO_ChannelCF, vomx::OMX_AUDIO_ChannelLFE,
      vomx::OMX_AUDIO_ChannelLS, vomx::OMX_AUDIO_ChannelRS};
  // Without this clearing, a change from stereo to a single channel would leave RF in the second
  // entry.
  for (auto &position : pcm->eChannelMapping) {
    position = vomx::OMX_AUDIO_ChannelNone;
  }
  int k = 0;
  for (int slot = 0; slot < VELA_PCM_CHANNEL_SLOTS; ++slot) {
    if ((map & (1u << slot)) != 0) pcm->eChannelMapping[k++] = kOrder[slot];
  }
}

}  // namespace

// The name is the short one passed to Enter, such as "AllocateBuffer", without the VelaMeAudio
// prefix.
int Framework::Count(const std::string &call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Returns copies in the order of logging, so the result outlives a later Reset.
std::vector<LogEntry> Framework::LogsOf(const std::string &function) const {
  std::vector<LogEntry> out;
  for (const LogEntry &entry : logs) {
    if (entry.function == function) out.push_back(entry);
  }
  return out;
}

// Compares the whole formatted text, so a message that ends in a newline must be given with it.
bool Framework::Logged(uint32_t level, const std::string &message) const {
  for (const LogEntry &entry : logs) {
    if (entry.level == level && entry.message == message) return true;
  }
  return false;
}

Framework &Get() { return Instance(); }

void DestroyInstance() {
  Framework &f = Instance();
  // Allows repeated calls: the fixture's TearDown destroys the instance, and the Reset after it
  // comes here again.
  if (f.ctx == nullptr) return;
  // The handler works on the context, so it has to run before the memory is freed.
  if (f.record.handlers != nullptr && f.record.handlers->deinit != nullptr) {
    f.record.handlers->deinit(f.ctx);
  }
  std::free(f.ctx);
  f.ctx = nullptr;
}

void Reset() {
  DestroyInstance();
  Framework &f = Instance();
  // Deinit has run by now, so what is still listed was never returned or met an injected free
  // failure. The pointers would be lost with the assignment below.
  for (void *pointer : f.live) std::free(pointer);
  // This also drops injected failures and the log sink, so none of them carries over into the next
  // test.
  f = Framework();
}

}  // namespace fake

using fake::Enter;
using fake::Instance;

extern "C" {

vomx::OMX_ERRORTYPE VelaMeAudioInit(vomx::OMX_HANDLETYPE component,
                                    const VelaMeAudioRegistration *record) {
  fake::Framework &f = Instance();
  vomx::OMX_ERRORTYPE r = Enter("Init");
  if (r != vomx::OMX_ErrorNone) return r;
  if (component == nullptr || record == nullptr || record->handlers == nullptr)
    return vomx::OMX_ErrorBadParameter;
  f.record = *record;
  f.extensions.clear();
  // Copies the table up to and including its VELA_EXTENSION_END entry. The null test covers only a
  // missing table; a table that is present must contain the end entry, since nothing else stops
  // the walk.
  for (const VelaMeAudioExtensionIndex *e = record->extensions; e != nullptr;
       ++e) {
    f.extensions.push_back(*e);
    if (e->index == VELA_EXTENSION_END) break;
  }
  // aligned_alloc expects a size that is a multiple of the alignment, so 100 bytes become 112.
  const size_t size = (record->context_size + 15u) & ~size_t{15};
  auto *ctx =
      static_cast<VelaMeAudioContextBase *>(std::aligned_alloc(16, size));
  // The init handler thus finds null pointers and zero counters in a fresh context.
  std::memset(ctx, 0, size);
  ctx->framework = &f;
  f.ctx = ctx;
  f.component = component;
  r = record->handlers->init(ctx, component);
  if (r != vomx::OMX_ErrorNone) {  // the Init handler cleans up after itself
    std::free(ctx);
    f.ctx = nullptr;
    return r;
  }
  f.registered = true;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAudioInitPcmMode(
    vomx::OMX_AUDIO_PARAM_PCMMODETYPE *pcm, vomx::OMX_U32 port) {
  // An injected failure is returned only at the end, after the record has been filled, so the
  // caller gets complete defaults along with the error.
  const vomx::OMX_ERRORTYPE r = Enter("InitPcmMode");
  if (pcm == nullptr) return vomx::OMX_ErrorBadParameter;
  // Zeroing also sets the mapping entries after the first two to ChannelNone.
  std::memset(pcm, 0, sizeof(*pcm));
  pcm->nSize = sizeof(*pcm);
  pcm->nVersion = fake::Version112();
  pcm->nPortIndex = port;
  pcm->nChannels = 2;
  pcm->eNumData = vomx::OMX_NumericalDataSigned;
  pcm->eEndian = vomx::OMX_EndianLittle;
  pcm->bInterleaved = vomx::OMX_TRUE;
  pcm->nBitPerSample = 16;
  pcm->nSamplingRate = 48000;
  pcm->ePCMMode = vomx::OMX_AUDIO_PCMModeLinear;
  pcm->eChannelMapping[0] = vomx::OMX_AUDIO_ChannelLF;
  pcm->eChannelMapping[1] = vomx::OMX_AUDIO_ChannelRF;
  return r;
}

vomx::OMX_U32 VelaMeAudioGetChannelMap(
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *pcm) {
  // Called for the record only. The function returns a map and no error code, so an injected
  // result has no effect.
  Enter("GetChannelMap");
  if (pcm == nullptr) return 0;
  uint32_t map = 0;
  // The channel count is limited to the 16 entries of the OpenMAX mapping array, which the loop
  // would otherwise overrun.
  const uint32_t channels = std::min<uint32_t>(pcm->nChannels, 16);
  for (uint32_t i = 0; i < channels; ++i) {
    map |= fake::MapBitOf(pcm->eChannelMapping[i]);
  }
  return map;
}

vomx::OMX_ERRORTYPE VelaMeAudioAllocateBuffer(vomx::OMX_HANDLETYPE handle,
                                              vomx::OMX_U32 size,
                                              vomx::OMX_U32 alignment_log2,
                                              void **pointer) {
  fake::Framework &f = Instance();
  // Counted before Enter adds this call, so numbering starts at 0: an allocate_fail_call of 2 hits
  // the third allocation. Results injected by name are ignored here.
  const int call = f.Count("AllocateBuffer");
  Enter("AllocateBuffer");
  f.handles.push_back(handle);
  if (pointer == nullptr) return vomx::OMX_ErrorBadParameter;
  *pointer = nullptr;
  // The caller's pointer is already null at this point, so a failed call leaves no old address
  // behind.
  if (call == f.allocate_fail_call) return f.allocate_fail_code;
  void *memory = nullptr;
  // For the chosen call the function reports success but delivers null. That allocation is
  // recorded, yet it does not join the live list.
  if (call != f.allocate_null_call) {
    // The alignment arrives as a power of two: 3 means 8 bytes, and a size of 20 is then rounded
    // up to 24.
    const size_t alignment = size_t{1} << alignment_log2;
    memory = std::aligned_alloc(alignment,
                                (size + alignment - 1) & ~(alignment - 1));
    std::memset(memory, 0, size);
    f.live.push_back(memory);
  }
  f.allocations.push_back({handle, size, alignment_log2, memory});
  *pointer = memory;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAudioFreeBuffer(vomx::OMX_HANDLETYPE handle,
                                          void *pointer) {
  fake::Framework &f = Instance();
  const int call = f.Count("FreeBuffer");
  Enter("FreeBuffer");
  f.handles.push_back(handle);
  f.frees.push_back(pointer);
  // The attempt is already recorded, but the memory stays live, so Reset can still free it.
  if (call == f.free_fail_call) return f.free_fail_code;
  // A null pointer, an unknown one or a second free of the same buffer is answered with an error
  // and does not reach std::free.
  if (std::find(f.live.begin(), f.live.end(), pointer) == f.live.end()) {
    return vomx::OMX_ErrorBadParameter;
  }
  fake::Forget(&f.live, pointer);
  std::free(pointer);
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderInit(VelaMeAudioContextBase *ctx,
                                           vomx::OMX_U32 sample_bytes,
                                           vomx::OMX_U32 new_stream) {
  fake::Framework &f = Instance();
  const vomx::OMX_ERRORTYPE r = Enter("DecoderInit");
  f.decoder_init_args = {sample_bytes, new_stream};
  // The state is cleared only on success, so an injected failure leaves the pending PCM as it was.
  if (r == vomx::OMX_ErrorNone && ctx != nullptr) {
    ctx->pending_pcm = 0;
    ctx->settings_changed = 0;
  }
  return r;
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetBuffer(
    VelaMeAudioContextBase *ctx, vomx::OMX_BUFFERHEADERTYPE *input,
    vomx::OMX_BUFFERHEADERTYPE *output) {
  (void)ctx;
  fake::Framework &f = Instance();
  const vomx::OMX_ERRORTYPE r = Enter("DecoderSetBuffer");
  // The headers are only borrowed and must stay alive for the rest of the step. They are stored
  // even when a failure is injected.
  f.step = {input, output};
  return r;
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetUsedInputSize(
    VelaMeAudioContextBase *ctx, vomx::OMX_U32 bytes) {
  (void)ctx;
  fake::Framework &f = Instance();
  const vomx::OMX_ERRORTYPE r = Enter("DecoderSetUsedInputSize");
  f.used_sizes.push_back(bytes);
  if (f.step.input != nullptr) {
    vomx::OMX_BUFFERHEADERTYPE *in = f.step.input;
    // Stops at the end of the data: offset 100 plus 300 bytes used with 350 filled gives 350.
    in->nOffset = std::min(in->nFilledLen, in->nOffset + bytes);
  }
  return r;
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetPcmSample(VelaMeAudioContextBase *ctx,
                                                   vomx::OMX_U32 samples,
                                                   vomx::OMX_U32 warning) {
  fake::Framework &f = Instance();
  const vomx::OMX_ERRORTYPE r = Enter("DecoderSetPcmSample");
  f.pcm_samples.push_back(samples);
  f.pcm_warnings.push_back(warning);
  // Counts samples per channel, so 1024 stands for 2048 values in stereo. After an injected
  // failure no PCM becomes pending.
  if (r == vomx::OMX_ErrorNone) ctx->pending_pcm = samples;
  return r;
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderUpdateTimeStamp(
    VelaMeAudioContextBase *ctx) {
  (void)ctx;
  return Enter("DecoderUpdateTimeStamp");
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetAndCompareParameter(
    VelaMeAudioContextBase *ctx,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *current, vomx::OMX_U32 current_map,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *next, vomx::OMX_U32 next_map) {
  fake::Framework &f = Instance();
  const vomx::OMX_ERRORTYPE r = Enter("DecoderSetAndCompareParameter");
  // Recorded ahead of the failure test, so a test can see the map of a refused call too.
  f.compared_maps.push_back(next_map);
  if (r != vomx::OMX_ErrorNone) return r;
  // The channel mapping is compared only through the maps. With 48000 current and 44100 next, the
  // change is reported on every step until VelaMeAudioUpdatePcmMode copies the new rate.
  const bool changed = current->nChannels != next->nChannels ||
                       current->nSamplingRate != next->nSamplingRate ||
                       current_map != next_map;
  ctx->settings_changed = changed ? 1 : 0;
  // Taken from the stream's format and not from the current one, since the pending PCM was decoded
  // with it.
  ctx->output_mono = next->nChannels == 1 ? 1 : 0;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderInterleavePcm(VelaMeAudioContextBase *ctx,
                                                    void **channels) {
  fake::Framework &f = Instance();
  const vomx::OMX_ERRORTYPE r = Enter("DecoderInterleavePcm");
  // Keeps all slots, the null ones included, so tests can check which positions the component
  // filled.
  std::array<void *, VELA_PCM_CHANNEL_SLOTS> slots;
  std::copy(channels, channels + VELA_PCM_CHANNEL_SLOTS, slots.begin());
  f.interleaves.push_back(slots);
  if (r != vomx::OMX_ErrorNone) return r;
  vomx::OMX_BUFFERHEADERTYPE *out = f.step.output;
  // Without an output buffer nothing is written and the PCM remains pending for a later step.
  if (out == nullptr) return vomx::OMX_ErrorNone;
  std::vector<const int16_t *> present;
  for (void *slot : slots) {
    if (slot != nullptr) present.push_back(static_cast<const int16_t *>(slot));
  }
  // The number of non-null slots sets the layout: two channels take 4 bytes per sample position,
  // one takes 2.
  const uint32_t frame_bytes = static_cast<uint32_t>(2 * present.size());
  if (frame_bytes == 0) return vomx::OMX_ErrorBadParameter;
  // Whole sample positions only. An 8192-byte buffer with 6144 bytes filled has room for 512 in
  // stereo, so 512 of 1024 pending ones are written.
  const uint32_t room = (out->nAllocLen - out->nFilledLen) / frame_bytes;
  const uint32_t count = std::min(room, ctx->pending_pcm);
  // New samples go after the data already in the buffer, so one output buffer can collect several
  // writes.
  auto *dst = reinterpret_cast<int16_t *>(out->pBuffer + out->nFilledLen);
  for (uint32_t n = 0; n < count; ++n) {
    for (const int16_t *channel : present) *dst++ = channel[n];
  }
  out->nFilledLen += count * frame_bytes;
  ctx->pending_pcm -= count;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_U32 VelaMeAudioDecoderCheckInBuffer(VelaMeAudioContextBase *ctx) {
  (void)ctx;
  fake::Framework &f = Instance();
  Enter("DecoderCheckInBuffer");
  const vomx::OMX_BUFFERHEADERTYPE *in = f.step.input;
  // A buffer with offset 0 and no data also counts as finished, which lets empty input buffers
  // drain pending PCM in single steps.
  return in != nullptr && in->nOffset >= in->nFilledLen ? 1 : 0;
}

vomx::OMX_U32 VelaMeAudioDecoderCheckOutBuffer(VelaMeAudioContextBase *ctx) {
  fake::Framework &f = Instance();
  Enter("DecoderCheckOutBuffer");
  const vomx::OMX_BUFFERHEADERTYPE *out = f.step.output;
  // The output is due as soon as it holds data and nothing is pending, not only when it is full.
  return out != nullptr && out->nFilledLen > 0 && ctx->pending_pcm == 0 ? 1 : 0;
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderReleaseInBuffer(
    VelaMeAudioContextBase *ctx, vomx::OMX_BUFFERHEADERTYPE *header) {
  (void)ctx;
  // The header is noted before any injected result is returned, so a failing release is visible to
  // tests as well.
  Instance().released_in.push_back(header);
  return Enter("DecoderReleaseInBuffer");
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderReleaseOutBuffer(
    VelaMeAudioContextBase *ctx, vomx::OMX_BUFFERHEADERTYPE *header) {
  (void)ctx;
  Instance().released_out.push_back(header);
  return Enter("DecoderReleaseOutBuffer");
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderFlushInBuffer(
    VelaMeAudioContextBase *ctx) {
  const vomx::OMX_ERRORTYPE r = Enter("DecoderFlushInBuffer");
  // Pending PCM came from the input being flushed, so it is dropped with it. Flushing the output
  // side leaves it alone.
  if (r == vomx::OMX_ErrorNone) ctx->pending_pcm = 0;
  return r;
}

vomx::OMX_ERRORTYPE VelaMeAudioDecoderFlushOutBuffer(
    VelaMeAudioContextBase *ctx) {
  (void)ctx;
  return Enter("DecoderFlushOutBuffer");
}

vomx::OMX_ERRORTYPE VelaMeAudioCheckCommonParameter(const void *destination,
                                                    const void *source) {
  const vomx::OMX_ERRORTYPE r = Enter("CheckCommonParameter");
  if (r != vomx::OMX_ErrorNone) return r;
  if (destination == nullptr || source == nullptr)
    return vomx::OMX_ErrorBadParameter;
  // Mirrors the common start of the OMX parameter records. Copying the bytes out lets records of
  // different types be compared without casting one to another.
  struct Header {
    vomx::OMX_U32 nSize;
    vomx::OMX_VERSIONTYPE nVersion;
    vomx::OMX_U32 nPortIndex;
  };
  Header a, b;
  std::memcpy(&a, destination, sizeof(a));
  std::memcpy(&b, source, sizeof(b));
  // The order fixes which error a record with several mismatches gets: size first, then version,
  // then port.
  if (a.nSize != b.nSize) return vomx::OMX_ErrorBadParameter;
  if (a.nVersion.s.nVersionMajor != b.nVersion.s.nVersionMajor ||
      a.nVersion.s.nVersionMinor != b.nVersion.s.nVersionMinor)
    return vomx::OMX_ErrorVersionMismatch;
  if (a.nPortIndex != b.nPortIndex) return vomx::OMX_ErrorBadPortIndex;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_U32 VelaMeAudioUpdatePcmMode(
    vomx::OMX_AUDIO_PARAM_PCMMODETYPE *current, vomx::OMX_U32 *current_map,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *next, vomx::OMX_U32 next_map) {
  fake::Framework &f = Instance();
  Enter("UpdatePcmMode");
  // The differences must be collected before the assignments below make both records equal.
  uint32_t e = 0;
  if (current->nChannels != next->nChannels) e |= VELA_SETTINGS_CHANNELS;
  if (current->nSamplingRate != next->nSamplingRate) e |= VELA_SETTINGS_RATE;
  if (*current_map != next_map) e |= VELA_SETTINGS_MAP;
  current->nChannels = next->nChannels;
  current->nSamplingRate = next->nSamplingRate;
  fake::SetMappingFromMap(current, next_map);
  *current_map = next_map;
  // A test can force the return value, even to 0 for no change, while the record is updated all
  // the same. A negative value means no override.
  if (f.update_pcm_mode_result >= 0) {
    return static_cast<uint32_t>(f.update_pcm_mode_result);
  }
  return e;
}

vomx::OMX_ERRORTYPE VelaMeAudioSendPortSettingsChanged(
    vomx::OMX_HANDLETYPE handle, vomx::OMX_U32 event_data, vomx::OMX_U32 port,
    vomx::OMX_INDEXTYPE index, const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *pcm) {
  fake::Framework &f = Instance();
  const vomx::OMX_ERRORTYPE r = Enter("SendPortSettingsChanged");
  f.handles.push_back(handle);
  // Stores a copy of the PCM record, so later format changes do not alter the event a test looks
  // at.
  f.settings_events.push_back({handle, event_data, port, index, *pcm});
  return r;
}

vomx::OMX_ERRORTYPE VelaMeAudioSendError(vomx::OMX_HANDLETYPE handle,
                                         vomx::OMX_ERRORTYPE error,
                                         vomx::OMX_U32 status,
                                         vomx::OMX_U32 options,
                                         vomx::OMX_PTR data) {
  fake::Framework &f = Instance();
  const vomx::OMX_ERRORTYPE r = Enter("SendError");
  f.handles.push_back(handle);
  // Only delivered events are listed; a send that fails by injection leaves just its call name and
  // handle.
  if (r == vomx::OMX_ErrorNone)
    f.errors.push_back({error, status, options, data});
  return r;
}

void VelaLogFormat(vomx::OMX_U32 level, const char *function, int line,
                   const char *format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  // Messages longer than 511 characters are cut off, and the text is terminated in either case.
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  fake::Framework &f = Instance();
  // A sink takes the message in place of the record, so Logged and LogsOf do not see it.
  if (f.log_sink != nullptr) {
    f.log_sink(f.log_user, level, function, line, message);
    return;
  }
  f.logs.push_back({level, function, line, message});
}

void VelaLogSetSink(VelaLogSink sink, void *user) {
  // Passing a null sink brings back recording in logs.
  Instance().log_sink = sink;
  Instance().log_user = user;
}

void *VelaMemcpy(void *destination, const void *source, size_t bytes) {
  return std::memcpy(destination, source, bytes);
}

void *VelaMemset(void *destination, int value, size_t bytes) {
  return std::memset(destination, value, bytes);
}

size_t VelaStrlen(const char *string) { return std::strlen(string); }

}  // extern "C"
