// SPDX-License-Identifier: BSD-2-Clause
// The OpenMAX IL core (libvela_omxcore) as a desktop client sees it: the
// standard core functions, the component registry and its environment
// override, and the bridge from the Khronos LP64 layout to the native
// component (parameter structures, buffer-header mirrors, callbacks),
// driven through the fake decoder component.
#include <OMX_Audio.h>
#include <OMX_Component.h>
#include <OMX_Core.h>
#include <OMX_Index.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fake_decoder.h"
#include "khronos_client.h"

namespace {

using vela_test::ClientReturned;
using vela_test::KhronosClient;
using vela_test::KhronosRecord;

// Port numbers of the fake decoder: the tests find AAC on 0 and PCM on 1, which agrees with the
// two ports starting at 0 that OMX_IndexParamAudioInit reports.
constexpr OMX_U32 kIn = 0;
constexpr OMX_U32 kOut = 1;

// The literal record sizes below (176, 136) and values such as 1ul << 32 depend on OMX_U32 being a
// 64-bit unsigned long.
static_assert(sizeof(OMX_U32) == 8, "the desktop layout these tests cover");

// Sets VELA_OMX_REGISTRY for one OMX_Init/OMX_Deinit scope.
class CoreSession {
 public:
  // The variable has to be in place before OMX_Init runs. A null registry removes it, so a value
  // left by an earlier session cannot hide the built-in table; the destructor does not restore the
  // old value.
  explicit CoreSession(const char* registry) {
    if (registry != nullptr) {
      setenv("VELA_OMX_REGISTRY", registry, 1);
    } else {
      unsetenv("VELA_OMX_REGISTRY");
    }
    // The result is stored instead of asserted because a gtest ASSERT cannot return from a
    // constructor. Tests check init() themselves.
    init_ = OMX_Init();
  }
  // Pairs with the OMX_Init above. Initialisation nests, so a missing OMX_Deinit would leave the
  // core ready for later tests that expect OMX_ErrorNotReady.
  ~CoreSession() { OMX_Deinit(); }
  OMX_ERRORTYPE init() const { return init_; }

 private:
  OMX_ERRORTYPE init_;
};

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path is returned. A failed write is not reported here.
std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

// Asks for index 0, 1, 2 and so on until a call fails. Any error ends the list, so a core that is
// not initialised looks the same as an empty registry.
std::vector<std::string> ComponentNames() {
  std::vector<std::string> names;
  char name[OMX_MAX_STRINGNAME_SIZE];
  for (OMX_U32 i = 0;
       OMX_ComponentNameEnum(name, sizeof(name), i) == OMX_ErrorNone; ++i) {
    names.push_back(name);
  }
  return names;
}

// ---------------------------------------------------------------------------
// Core functions and registry

TEST(OmxCore, InitAndDeinitNestAndRepeat) {
  unsetenv("VELA_OMX_REGISTRY");
  // Expects an initialisation count of zero, so no earlier test in the process may leave an
  // OMX_Init unmatched.
  EXPECT_EQ(OMX_ErrorNotReady, OMX_Deinit());
  OMX_HANDLETYPE handle = nullptr;
  OMX_CALLBACKTYPE callbacks{};
  EXPECT_EQ(OMX_ErrorNotReady,
            OMX_GetHandle(&handle,
                          const_cast<char*>("OMX.CORVANE.AUDIO.DECODER.AACLC"),
                          nullptr, &callbacks));
  // The count goes 0, 1, 2, 1, 0 in each round. Repeating it shows that the core can start again
  // after a full shutdown and that the registry does not gain duplicates: one name is expected
  // every time.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(OMX_ErrorNone, OMX_Init());
    ASSERT_EQ(OMX_ErrorNone, OMX_Init());
    EXPECT_EQ(OMX_ErrorNone, OMX_Deinit());
    EXPECT_EQ(1u, ComponentNames().size()) << "still initialised once";
    EXPECT_EQ(OMX_ErrorNone, OMX_Deinit());
  }
  char name[OMX_MAX_STRINGNAME_SIZE];
  EXPECT_EQ(OMX_ErrorNotReady, OMX_ComponentNameEnum(name, sizeof(name), 0));
  // The core is shut down at this point, so tunnelling reports OMX_ErrorNotImplemented and not
  // OMX_ErrorNotReady.
  EXPECT_EQ(OMX_ErrorNotImplemented, OMX_SetupTunnel(nullptr, 1, nullptr, 0));
}

TEST(OmxCore, BuiltInRegistryNamesTheDecoder) {
  CoreSession session(nullptr);
  ASSERT_EQ(OMX_ErrorNone, session.init());
  EXPECT_EQ(std::vector<std::string>{"OMX.CORVANE.AUDIO.DECODER.AACLC"},
            ComponentNames());
  // Roles are fetched in two calls: a null array asks for the number, then the same variable goes
  // in as the capacity of the array, here 1.
  OMX_U32 count = 0;
  char* decoder = const_cast<char*>("OMX.CORVANE.AUDIO.DECODER.AACLC");
  ASSERT_EQ(OMX_ErrorNone, OMX_GetRolesOfComponent(decoder, &count, nullptr));
  ASSERT_EQ(1u, count);
  OMX_U8 role[OMX_MAX_STRINGNAME_SIZE];
  // The core writes into storage owned by the caller, so each array entry has to point at a buffer
  // of OMX_MAX_STRINGNAME_SIZE bytes.
  OMX_U8* roles[1] = {role};
  ASSERT_EQ(OMX_ErrorNone, OMX_GetRolesOfComponent(decoder, &count, roles));
  EXPECT_STREQ("audio_decoder.aac", reinterpret_cast<char*>(role));
#if defined(VELA_TEST_HAVE_COMPONENT)
  // Found next to the core or along its run path, without any setting.
  KhronosClient client;
  ASSERT_EQ(OMX_ErrorNone, client.Open("OMX.CORVANE.AUDIO.DECODER.AACLC"));
  EXPECT_EQ(OMX_ErrorNone, client.Close());
#endif
}

// Covers the syntax of the registry file, the lookup of libraries and the error for each kind of
// bad entry. The file replaces the built-in table and does not extend it.
TEST(OmxCore, RegistryFileOverridesTheBuiltInTable) {
  const std::string dir = ::testing::TempDir();
  // The link is created in the same directory as the registry file, which is what lets the entry
  // ./vela_fake_copy.so resolve relative to that file.
  const std::string link = dir + "vela_fake_copy.so";
  // An earlier run that stopped at an ASSERT may have left the link behind, and symlink() fails if
  // the name exists.
  unlink(link.c_str());
  ASSERT_EQ(0, symlink(VELA_TEST_FAKE_LIBRARY, link.c_str()));
  // An entry is a name, a library and then roles, separated by blanks. The text also has a comment
  // line, an empty line and an indented entry, which must not disturb the parsing. The macros are
  // joined by literal concatenation, so the spaces inside the neighbouring strings are the
  // separators.
  const std::string path = WriteFile(
      "vela_registry_override",
      "# components of this test\n"
      "\n"
      "OMX.TEST.ABSOLUTE " VELA_TEST_FAKE_LIBRARY
      " audio_decoder.fake\n"
      "   OMX.TEST.RELATIVE ./vela_fake_copy.so audio_decoder.fake "
      "audio_decoder.other\n"
      "OMX.TEST.NOLIBRARY\n"
      "OMX.TEST.MISSING /nonexistent/libnothing.so audio_decoder.fake\n"
      "OMX.TEST.NOTACOMPONENT " AACLC_LIBRARY_FILE "\n");
  CoreSession session(path.c_str());
  ASSERT_EQ(OMX_ErrorNone, session.init());
  // Names come back in file order. MISSING and NOTACOMPONENT are listed although opening them
  // fails below, so enumeration does not depend on a usable library.
  const std::vector<std::string> expected = {
      "OMX.TEST.ABSOLUTE", "OMX.TEST.RELATIVE", "OMX.TEST.MISSING",
      "OMX.TEST.NOTACOMPONENT"};
  EXPECT_EQ(expected, ComponentNames()) << "a line without library is skipped";

  struct Case {
    const char* name;
    OMX_ERRORTYPE expected;
  };
  // A library that cannot be found and a name that is not registered both give
  // OMX_ErrorComponentNotFound, while a library that exists but is no component gives
  // OMX_ErrorInvalidComponent. The built-in decoder is unknown here because the file took the
  // table's place.
  const Case cases[] = {
      {"OMX.TEST.ABSOLUTE", OMX_ErrorNone},
      {"OMX.TEST.RELATIVE", OMX_ErrorNone},
      {"OMX.TEST.MISSING", OMX_ErrorComponentNotFound},
      {"OMX.TEST.NOTACOMPONENT", OMX_ErrorInvalidComponent},
      {"OMX.TEST.UNKNOWN", OMX_ErrorComponentNotFound},
      {"OMX.CORVANE.AUDIO.DECODER.AACLC", OMX_ErrorComponentNotFound},
  };
  for (const Case& k : cases) {
    KhronosClient client;
    EXPECT_EQ(k.expected, client.Open(k.name)) << k.name;
  }
  // "OMX.TEST.ABSOLUTE" needs 18 bytes with its terminator, so 8 are too few and the call must
  // fail instead of cutting the name short.
  char small[8];
  EXPECT_EQ(OMX_ErrorBadParameter,
            OMX_ComponentNameEnum(small, sizeof(small), 0));
  // Valid indices are 0 to 3. Index 4 gives OMX_ErrorNoMore even with the short buffer, so the end
  // of the list takes precedence over the size check.
  EXPECT_EQ(OMX_ErrorNoMore, OMX_ComponentNameEnum(small, sizeof(small), 4));
  unlink(link.c_str());
}

// The count is both input and output: on entry it is the room in the array, on return the number
// of names written. With a null array it returns the full number of matches.
TEST(OmxCore, ComponentsOfRoleAndRolesOfComponent) {
  CoreSession session(VELA_TEST_REGISTRY);
  ASSERT_EQ(OMX_ErrorNone, session.init());
  OMX_U32 count = 0;
  ASSERT_EQ(OMX_ErrorNone,
            OMX_GetComponentsOfRole(const_cast<char*>("audio_decoder.fake"),
                                    &count, nullptr));
  ASSERT_EQ(2u, count) << "the fake and the missing library";
  OMX_U8 first[OMX_MAX_STRINGNAME_SIZE];
  OMX_U8* names[1] = {first};
  // Room for one name out of two matches. The call succeeds with the first match in registry order
  // and must not write past names[0].
  count = 1;
  ASSERT_EQ(OMX_ErrorNone,
            OMX_GetComponentsOfRole(const_cast<char*>("audio_decoder.fake"),
                                    &count, names));
  EXPECT_EQ(1u, count) << "no more than the caller has room for";
  EXPECT_STREQ(VELA_FAKE_NAME, reinterpret_cast<char*>(first));
  // A role that no component has is a successful answer of zero, whereas an unknown component name
  // below is an error.
  ASSERT_EQ(OMX_ErrorNone,
            OMX_GetComponentsOfRole(const_cast<char*>("video_decoder.avc"),
                                    &count, nullptr));
  EXPECT_EQ(0u, count);
  EXPECT_EQ(
      OMX_ErrorComponentNotFound,
      OMX_GetRolesOfComponent(const_cast<char*>("OMX.NONE"), &count, nullptr));
  EXPECT_EQ(OMX_ErrorBadParameter,
            OMX_GetRolesOfComponent(nullptr, &count, nullptr));
}

// ---------------------------------------------------------------------------
// The bridge

class Bridged : public ::testing::Test {
 protected:
  Bridged() : session_(VELA_TEST_REGISTRY) {}
  void SetUp() override {
    ASSERT_EQ(OMX_ErrorNone, session_.init());
    *VelaFakeDecoderKnobs() = {0, 0, 3, 0};
    // Opened after the knobs are reset, because they live in the fake library and would otherwise
    // carry values such as the deinits count over from the previous test.
    ASSERT_EQ(OMX_ErrorNone, client_.Open(VELA_FAKE_NAME));
  }
  OMX_COMPONENTTYPE* c() { return client_.c(); }

  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // the caller still gets a record, so its own checks may fail too.
  OMX_PARAM_PORTDEFINITIONTYPE PortDefinition(OMX_U32 port) {
    auto def = KhronosRecord<OMX_PARAM_PORTDEFINITIONTYPE>(port);
    EXPECT_EQ(OMX_ErrorNone,
              c()->GetParameter(c(), OMX_IndexParamPortDefinition, &def));
    return def;
  }

  // Declaration order matters: members are destroyed in reverse, so the client goes away before
  // the session calls OMX_Deinit.
  CoreSession session_;
  KhronosClient client_;
};

TEST_F(Bridged, HandleHasTheKhronosLayout) {
  // With 64-bit fields the structure is four 8-byte members plus 18 function pointers: 32 + 144 =
  // 176.
  EXPECT_EQ(176u, c()->nSize);
  EXPECT_EQ(1, c()->nVersion.s.nVersionMajor);
  EXPECT_EQ(1, c()->nVersion.s.nVersionMinor);
  char name[OMX_MAX_STRINGNAME_SIZE];
  OMX_VERSIONTYPE component_version, spec_version;
  // All bits are set beforehand so that a bridge writing just the low 32 bits would leave
  // 0xFFFFFFFF in the upper half and fail the comparison below.
  std::memset(&spec_version, 0xFF, sizeof(spec_version));
  OMX_UUIDTYPE uuid;
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetComponentVersion(c(), name, &component_version,
                                     &spec_version, &uuid));
  EXPECT_STREQ(VELA_FAKE_NAME, name);
  EXPECT_EQ(0x00020101ul, spec_version.nVersion) << "widened, upper half zero";
  OMX_STATETYPE state = OMX_StateInvalid;
  ASSERT_EQ(OMX_ErrorNone, c()->GetState(c(), &state));
  EXPECT_EQ(OMX_StateLoaded, state);
  OMX_U8 role[OMX_MAX_STRINGNAME_SIZE];
  ASSERT_EQ(OMX_ErrorNone, c()->ComponentRoleEnum(c(), role, 0));
  EXPECT_STREQ(VELA_FAKE_ROLE, reinterpret_cast<char*>(role));
  EXPECT_EQ(OMX_ErrorNoMore, c()->ComponentRoleEnum(c(), role, 1));
  // The entry points for tunnelling and EGL images must be callable and report an error; a null
  // function pointer would crash the client.
  EXPECT_EQ(OMX_ErrorNotImplemented,
            c()->ComponentTunnelRequest(c(), 0, nullptr, 0, nullptr));
  EXPECT_EQ(OMX_ErrorNotImplemented,
            c()->UseEGLImage(c(), nullptr, 0, nullptr, nullptr));
}

TEST_F(Bridged, ParameterStructuresAreWidened) {
  OMX_PARAM_PORTDEFINITIONTYPE def;
  std::memset(&def, 0xEE, sizeof(def));  // garbage the bridge must overwrite
  // The size, version and port index are the caller's input; the remaining fields are output and
  // still hold 0xEE. The whole version word is cleared first, or its revision, step and upper
  // bytes would stay garbage.
  def.nSize = sizeof(def);
  def.nVersion.nVersion = 0;
  def.nVersion.s.nVersionMajor = 1;
  def.nVersion.s.nVersionMinor = 1;
  def.nPortIndex = kIn;
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetParameter(c(), OMX_IndexParamPortDefinition, &def));
  // The client's own size must survive the call, not the 112 bytes of the native record.
  EXPECT_EQ(176u, def.nSize);
  EXPECT_EQ(OMX_DirInput, def.eDir);
  EXPECT_EQ(1536u, def.nBufferSize);
  EXPECT_EQ(1u, def.nBufferCountActual);
  EXPECT_EQ(1u, def.nBufferCountMin);
  EXPECT_EQ(OMX_TRUE, def.bEnabled);
  EXPECT_EQ(OMX_FALSE, def.bPopulated);
  EXPECT_EQ(OMX_PortDomainAudio, def.eDomain);
  EXPECT_EQ(OMX_AUDIO_CodingAAC, def.format.audio.eEncoding);
  EXPECT_EQ(OMX_FALSE, def.format.audio.bFlagErrorConcealment);
  // This field comes last, after the format union, so it would be read from the wrong place if the
  // union were translated with the wrong size.
  EXPECT_EQ(16u, def.nBufferAlignment);

  auto pcm = KhronosRecord<OMX_AUDIO_PARAM_PCMMODETYPE>(kOut);
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetParameter(c(), OMX_IndexParamAudioPcm, &pcm));
  EXPECT_EQ(136u, pcm.nSize);
  EXPECT_EQ(2u, pcm.nChannels);
  EXPECT_EQ(48000u, pcm.nSamplingRate);
  EXPECT_EQ(16u, pcm.nBitPerSample);
  EXPECT_EQ(OMX_EndianLittle, pcm.eEndian);
  EXPECT_EQ(OMX_NumericalDataSigned, pcm.eNumData);
  EXPECT_EQ(OMX_TRUE, pcm.bInterleaved);
  EXPECT_EQ(OMX_AUDIO_ChannelLF, pcm.eChannelMapping[0]);
  EXPECT_EQ(OMX_AUDIO_ChannelRF, pcm.eChannelMapping[1]);

  // This record and the port count below have no nPortIndex, so their headers are filled in by
  // hand.
  OMX_PARAM_COMPONENTROLETYPE role;
  std::memset(&role, 0, sizeof(role));
  role.nSize = sizeof(role);
  role.nVersion.s.nVersionMajor = 1;
  role.nVersion.s.nVersionMinor = 1;
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetParameter(c(), OMX_IndexParamStandardComponentRole, &role));
  EXPECT_STREQ(VELA_FAKE_ROLE, reinterpret_cast<char*>(role.cRole));
  EXPECT_EQ(OMX_ErrorNone,
            c()->SetParameter(c(), OMX_IndexParamStandardComponentRole, &role));

  OMX_PORT_PARAM_TYPE ports;
  std::memset(&ports, 0, sizeof(ports));
  ports.nSize = sizeof(ports);
  // The minor version stays 0 here, and the call is still expected to succeed.
  ports.nVersion.s.nVersionMajor = 1;
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetParameter(c(), OMX_IndexParamAudioInit, &ports));
  EXPECT_EQ(2u, ports.nPorts);
  EXPECT_EQ(0u, ports.nStartPortNumber);

  auto format = KhronosRecord<OMX_AUDIO_PARAM_PORTFORMATTYPE>(kOut);
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetParameter(c(), OMX_IndexParamAudioPortFormat, &format));
  EXPECT_EQ(OMX_AUDIO_CodingPCM, format.eEncoding);
}

// Each case breaks one rule and names the error expected for it. The lambdas capture nothing,
// which lets them convert to the plain function pointer in Case.
TEST_F(Bridged, StructuresThatCannotBeTranslatedAreRefused) {
  struct Case {
    const char* what;
    OMX_ERRORTYPE (*call)(OMX_COMPONENTTYPE*);
    OMX_ERRORTYPE expected;
  };
  const Case cases[] = {
      {"index without translation",
       [](OMX_COMPONENTTYPE* c) {
         auto mp3 = KhronosRecord<OMX_AUDIO_PARAM_MP3TYPE>(0);
         return c->GetParameter(c, OMX_IndexParamAudioMp3, &mp3);
       },
       OMX_ErrorUnsupportedIndex},
      {"configuration without translation",
       [](OMX_COMPONENTTYPE* c) {
         auto volume = KhronosRecord<OMX_AUDIO_CONFIG_VOLUMETYPE>(1);
         return c->GetConfig(c, OMX_IndexConfigAudioVolume, &volume);
       },
       OMX_ErrorUnsupportedIndex},
      {"native-sized record",
       [](OMX_COMPONENTTYPE* c) {
         auto def = KhronosRecord<OMX_PARAM_PORTDEFINITIONTYPE>(0);
         // Smaller than the 176 bytes of the client's layout. Accepting it would let the bridge
         // write beyond the record the caller described.
         def.nSize = 112;
         return c->GetParameter(c, OMX_IndexParamPortDefinition, &def);
       },
       OMX_ErrorBadParameter},
      {"count beyond 32 bits",
       [](OMX_COMPONENTTYPE* c) {
         auto def = KhronosRecord<OMX_PARAM_PORTDEFINITIONTYPE>(0);
         // Reads a valid definition first so that the count is the one wrong field when it is
         // written back.
         c->GetParameter(c, OMX_IndexParamPortDefinition, &def);
         // The shift binds tighter than the OR, giving 4294967298. Cut to 32 bits that would be 2,
         // a plausible count, so it has to be refused and not truncated.
         def.nBufferCountActual = 1ul << 32 | 2;
         return c->SetParameter(c, OMX_IndexParamPortDefinition, &def);
       },
       OMX_ErrorBadParameter},
      {"port beyond 32 bits",
       [](OMX_COMPONENTTYPE* c) {
         // The low 32 bits of 1ul << 33 are zero, so truncation would silently address the input
         // port.
         auto pcm = KhronosRecord<OMX_AUDIO_PARAM_PCMMODETYPE>(1ul << 33);
         return c->GetParameter(c, OMX_IndexParamAudioPcm, &pcm);
       },
       OMX_ErrorBadParameter},
      {"null record",
       [](OMX_COMPONENTTYPE* c) {
         return c->GetParameter(c, OMX_IndexParamAudioPcm, nullptr);
       },
       OMX_ErrorBadParameter},
      {"port index of a record checked natively",
       [](OMX_COMPONENTTYPE* c) {
         // Port 7 fits in 32 bits, so the translation has no objection and the component's own
         // OMX_ErrorBadPortIndex must reach the client unchanged.
         auto def = KhronosRecord<OMX_PARAM_PORTDEFINITIONTYPE>(7);
         return c->GetParameter(c, OMX_IndexParamPortDefinition, &def);
       },
       OMX_ErrorBadPortIndex},
      {"component's own index it does not serve",
       [](OMX_COMPONENTTYPE* c) {
         auto aac = KhronosRecord<OMX_AUDIO_PARAM_AACPROFILETYPE>(0);
         return c->GetParameter(c, OMX_IndexParamAudioAac, &aac);
       },
       OMX_ErrorUnsupportedIndex},
      {"unknown extension",
       [](OMX_COMPONENTTYPE* c) {
         OMX_INDEXTYPE index;
         return c->GetExtensionIndex(c, const_cast<char*>("OMX.SOMEONE.ELSE"),
                                     &index);
       },
       OMX_ErrorUnsupportedIndex},
      {"vendor index not asked for through GetExtensionIndex",
       [](OMX_COMPONENTTYPE* c) {
         auto value = KhronosRecord<OMX_PARAM_U32TYPE>(1);
         // This is the value the next test obtains through GetExtensionIndex. Here the handle has
         // not asked for it, so knowing the number is not enough.
         return c->GetParameter(c, static_cast<OMX_INDEXTYPE>(0x7F010001),
                                &value);
       },
       OMX_ErrorUnsupportedIndex},
  };
  // The cases share one handle, so a refused call must leave it usable for the next one.
  for (const Case& k : cases) EXPECT_EQ(k.expected, k.call(c())) << k.what;
}

TEST_F(Bridged, VendorParametersAreTranslated) {
  OMX_INDEXTYPE index = OMX_IndexMax;
  ASSERT_EQ(
      OMX_ErrorNone,
      c()->GetExtensionIndex(
          c(), const_cast<char*>("OMX.CORVANE.INDEX.PARAM.AUDIO.OUTPUTUNIT"),
          &index));
  EXPECT_EQ(0x7F010001u, static_cast<uint32_t>(index));
  auto value = KhronosRecord<OMX_PARAM_U32TYPE>(kOut);
  // Starts with all 64 bits set, so reading back 0 proves that the upper half was written as well.
  value.nU32 = ~0ul;
  ASSERT_EQ(OMX_ErrorNone, c()->GetParameter(c(), index, &value));
  EXPECT_EQ(0u, value.nU32);
  value.nU32 = 1;
  ASSERT_EQ(OMX_ErrorNone, c()->SetParameter(c(), index, &value));
  // Cleared before the read, so the 1 found afterwards must come from the component and not from
  // the record just sent.
  value.nU32 = 0;
  ASSERT_EQ(OMX_ErrorNone, c()->GetParameter(c(), index, &value));
  EXPECT_EQ(1u, value.nU32);
  // The low 32 bits are zero, which is an accepted value for this parameter; truncating would
  // change the setting without an error.
  value.nU32 = 1ul << 40;
  EXPECT_EQ(OMX_ErrorBadParameter, c()->SetParameter(c(), index, &value));
}

// Follows one mono frame through the bridge: buffer allocation, refused headers, a format change
// with the output port reconfigured, then the decoded samples and the end of the stream.
TEST_F(Bridged, BuffersAreMirroredAndCallbacksWidened) {
  int app_private = 0;
  // The change from Loaded to Idle completes once the enabled ports have their buffers, so the
  // wait has to come after both Allocate calls. Waiting first would time out.
  ASSERT_EQ(OMX_ErrorNone, client_.Command(OMX_CommandStateSet, OMX_StateIdle));
  auto in = client_.Allocate(kIn, 1, 1536, &app_private);
  auto out = client_.Allocate(kOut, 2, 4096, &app_private);
  ASSERT_EQ(1u, in.size());
  ASSERT_EQ(2u, out.size());
  for (OMX_BUFFERHEADERTYPE* h : {in[0], out[0], out[1]}) {
    // The header is 17 fields of 8 bytes each, 136 in all.
    EXPECT_EQ(136u, h->nSize);
    EXPECT_EQ(&app_private, h->pAppPrivate);
    EXPECT_NE(nullptr, h->pBuffer);
  }
  EXPECT_EQ(1536u, in[0]->nAllocLen);
  EXPECT_EQ(kIn, in[0]->nInputPortIndex);
  EXPECT_EQ(4096u, out[1]->nAllocLen);
  EXPECT_EQ(kOut, out[1]->nOutputPortIndex);
  ASSERT_TRUE(client_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle));
  ASSERT_EQ(OMX_ErrorNone,
            client_.Command(OMX_CommandStateSet, OMX_StateExecuting));
  ASSERT_TRUE(client_.WaitCommand(OMX_CommandStateSet, OMX_StateExecuting));
  // Both output headers are handed over before any input arrives; the port disable below relies on
  // the component holding them.
  for (auto* o : out) ASSERT_EQ(OMX_ErrorNone, client_.Fill(o));

  // A header that was not allocated through this handle. Its private pointers are null, so the
  // bridge has to recognise it as unknown before using them.
  OMX_BUFFERHEADERTYPE stranger;
  std::memset(&stranger, 0, sizeof(stranger));
  EXPECT_EQ(OMX_ErrorBadParameter, c()->EmptyThisBuffer(c(), &stranger));
  EXPECT_EQ(OMX_ErrorBadParameter, c()->FreeBuffer(c(), kIn, &stranger));
  // Cut to 32 bits this length would become 0 and pass as an empty buffer.
  in[0]->nFilledLen = 1ul << 35;
  EXPECT_EQ(OMX_ErrorBadParameter, c()->EmptyThisBuffer(c(), in[0]));
  in[0]->nOffset = 1500;  // 1500 + 40 bytes do not fit 1536
  in[0]->nFilledLen = 40;
  EXPECT_EQ(OMX_ErrorBadParameter, c()->EmptyThisBuffer(c(), in[0]));

  // nFilledLen counts from nOffset: the frame at offset 32 is read there.
  const std::vector<uint8_t> frame = FakeFrame(1, 4, 99, 40);
  ASSERT_EQ(OMX_ErrorNone,
            client_.Empty(in[0], frame.data(), frame.size(), 0, 123456789, 32));
  EXPECT_EQ(OMX_ErrorIncorrectStateOperation, c()->EmptyThisBuffer(c(), in[0]))
      << "the header is with the component";
  ASSERT_TRUE(client_.WaitEvent(OMX_EventPortSettingsChanged, kOut,
                                OMX_IndexParamAudioPcm))
      << "mono 44100 Hz differs from the enabled port's format";
  // Reconfigure the output port like a client does.
  ASSERT_EQ(OMX_ErrorNone, client_.Command(OMX_CommandPortDisable, kOut));
  for (int i = 0; i < 2; ++i) {
    ClientReturned r;
    ASSERT_TRUE(client_.TakeReturned(false, &r));
    // The headers come back empty, so no samples in the old stereo format reach the client.
    EXPECT_EQ(0u, r.filled);
  }
  for (auto* o : out) ASSERT_EQ(OMX_ErrorNone, client_.Free(kOut, o));
  ASSERT_TRUE(client_.WaitCommand(OMX_CommandPortDisable, kOut));
  auto pcm = KhronosRecord<OMX_AUDIO_PARAM_PCMMODETYPE>(kOut);
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetParameter(c(), OMX_IndexParamAudioPcm, &pcm));
  EXPECT_EQ(1u, pcm.nChannels);
  EXPECT_EQ(44100u, pcm.nSamplingRate);
  EXPECT_EQ(OMX_AUDIO_ChannelCF, pcm.eChannelMapping[0]);
  // The second entry was ChannelRF under the stereo format and must not be left over now that
  // there is one channel.
  EXPECT_EQ(OMX_AUDIO_ChannelNone, pcm.eChannelMapping[1]);
  ASSERT_EQ(OMX_ErrorNone, client_.Command(OMX_CommandPortEnable, kOut));
  // Enabling mirrors disabling: the command completes when the new buffers exist, so allocation
  // comes before the wait.
  out = client_.Allocate(kOut, 2, 4096, nullptr);
  ASSERT_TRUE(client_.WaitCommand(OMX_CommandPortEnable, kOut));
  for (auto* o : out) ASSERT_EQ(OMX_ErrorNone, client_.Fill(o, 8));

  ClientReturned done;
  ASSERT_TRUE(client_.TakeReturned(true, &done));
  EXPECT_EQ(in[0], done.header) << "the client's own header comes back";
  EXPECT_EQ(&app_private, done.header->pAppPrivate);
  // The frame began at offset 32 and was 40 bytes long, so 32 + 40 = 72.
  EXPECT_EQ(72u, done.header->nOffset) << "all bytes used";
  EXPECT_EQ(0u, done.header->nFilledLen) << "none left after nOffset";
  EXPECT_EQ(1536u, done.header->nAllocLen);
  // The input header is the client's again, so it can carry the end-of-stream flag with no data.
  ASSERT_EQ(OMX_ErrorNone,
            client_.Empty(in[0], nullptr, 0, OMX_BUFFERFLAG_EOS, 0));
  ClientReturned pcm_out;
  ASSERT_TRUE(client_.TakeReturned(false, &pcm_out));
  // Which of the two queued output headers is used first is left open.
  EXPECT_TRUE(pcm_out.header == out[0] || pcm_out.header == out[1]);
  EXPECT_EQ(123456789, pcm_out.time);
  // Mono 16-bit output: one channel at two bytes per sample.
  ASSERT_EQ(kFakeFrameSamples * 2, pcm_out.filled);
  for (uint32_t i = 0; i < kFakeFrameSamples; ++i) {
    // The unsigned cast makes the byte split well defined for negative samples: -2 becomes 0xFFFE,
    // expected as 0xFE then 0xFF in little-endian order.
    const auto s = static_cast<uint16_t>(FakeSample(99, 0, i));
    ASSERT_EQ(s & 0xFF, pcm_out.data[2 * i]);
    ASSERT_EQ(s >> 8, pcm_out.data[2 * i + 1]);
  }
  ASSERT_EQ(OMX_ErrorNone, client_.Fill(pcm_out.header));
  ClientReturned last;
  ASSERT_TRUE(client_.TakeReturned(false, &last));
  // Masked because the buffer may carry other flags too. The event checked next reports the end of
  // stream separately from the buffer.
  EXPECT_EQ(OMX_BUFFERFLAG_EOS, last.flags & OMX_BUFFERFLAG_EOS);
  EXPECT_TRUE(client_.WaitEvent(OMX_EventBufferFlag, kOut, OMX_BUFFERFLAG_EOS));
  EXPECT_EQ(0, client_.foreign_callbacks())
      << "every callback carries the client's handle and application data";
}

TEST_F(Bridged, FreeHandleDeinitialisesTheComponentOnce) {
  ASSERT_EQ(OMX_ErrorNone, client_.Command(OMX_CommandStateSet, OMX_StateIdle));
  client_.Allocate(kIn, 1, 1536, nullptr);
  client_.Allocate(kOut, 2, 4096, nullptr);
  ASSERT_TRUE(client_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle));
  // Freed with buffers allocated and the instance in Idle.
  const OMX_HANDLETYPE gone = client_.handle();
  EXPECT_EQ(OMX_ErrorNone, client_.Close());
  EXPECT_EQ(1, VelaFakeDecoderKnobs()->deinits);
  EXPECT_EQ(OMX_ErrorBadParameter, OMX_FreeHandle(gone)) << "freed already";
  EXPECT_EQ(OMX_ErrorBadParameter, OMX_FreeHandle(nullptr));
  // A non-null pointer that did not come from OMX_GetHandle must be refused in the same way as a
  // stale one.
  OMX_COMPONENTTYPE foreign;
  std::memset(&foreign, 0, sizeof(foreign));
  EXPECT_EQ(OMX_ErrorBadParameter, OMX_FreeHandle(&foreign));

  KhronosClient other;
  ASSERT_EQ(OMX_ErrorNone, other.Open(VELA_FAKE_NAME));
  // The client deinitialises the component itself and then frees the handle. The total goes from 1
  // to 2; a second deinitialisation inside Close would make it 3.
  ASSERT_EQ(OMX_ErrorNone, other.c()->ComponentDeInit(other.handle()));
  EXPECT_EQ(OMX_ErrorNone, other.Close());
  EXPECT_EQ(2, VelaFakeDecoderKnobs()->deinits) << "not twice for one handle";
}

TEST_F(Bridged, SeveralHandlesAreIndependent) {
  KhronosClient second;
  ASSERT_EQ(OMX_ErrorNone, second.Open(VELA_FAKE_NAME));
  EXPECT_NE(client_.handle(), second.handle());
  // In the Loaded state the port has no buffers, so the disable completes without any being
  // returned or freed.
  ASSERT_EQ(OMX_ErrorNone, second.Command(OMX_CommandPortDisable, kOut));
  ASSERT_TRUE(second.WaitCommand(OMX_CommandPortDisable, kOut));
  EXPECT_EQ(OMX_FALSE, [&] {
    auto def = KhronosRecord<OMX_PARAM_PORTDEFINITIONTYPE>(kOut);
    second.c()->GetParameter(second.handle(), OMX_IndexParamPortDefinition,
                             &def);
    return def.bEnabled;
  }());
  EXPECT_EQ(OMX_TRUE, PortDefinition(kOut).bEnabled);
  // The first client sent no command, so a completion counted here would mean the second handle's
  // callback was delivered to the wrong client.
  EXPECT_EQ(0, client_.CountEvents(OMX_EventCmdComplete));
}

}  // namespace
