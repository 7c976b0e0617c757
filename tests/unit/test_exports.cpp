// SPDX-License-Identifier: BSD-2-Clause
// The shared library's dynamic symbols are exactly its published names: the
// interface, the stage functions and the aacd_const_ tables.  A helper or
// table that leaks out (a missing hidden visibility, an extern "C" too
// many) or a published name that disappears fails here.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "elf_file.h"

namespace {

const std::set<std::string> kPublished = {
    // interface
    "aacd_GetMemorySize", "aacd_Init", "aacd_Decode", "aacd_GetErrorFactor",
    "aacd_GetVersion",
    // instance, helpers and the decode call
    "aacd_ArgumentNullCheck", "aacd_ComMemSet", "aacd_ComMemCpy", "aacd_fltclr",
    "aacd_intclr", "aacd_shortclr", "aacd_InitBlock", "aacd_decoder_init",
    "aacd_decoder_selectProgram", "aacd_decoder_setDrc",
    "aacd_getNextSampFreqIndex", "aacd_dec_parse", "aacd_dec_decode",
    // bit reader and CRC
    "aacd_bitinput_create", "aacd_bitinput_set_input_buffer",
    "aacd_bitinput_getBits", "aacd_bitinput_showBits",
    "aacd_bitinput_getNextBlock", "aacd_bitinput_resetCounter",
    "aacd_byte_align", "aacd_CRC_calculator_create", "aacd_CRC_checkpoint",
    "aacd_CRC_enable", "aacd_CRC_feed_calculator", "aacd_CRC_fillup",
    "aacd_CRC_mark_region", "aacd_CRC_region_update", "aacd_CRC_reset",
    "aacd_CRC_zero_fill", "aacd_set_log_level",
    // program configuration and channel map
    "aacd_get_prog_config", "aacd_get_element_list", "aacd_set_prog_config",
    "aacd_chn_config", "aacd_build_mc_info", "aacd_reset_mc_info",
    "aacd_check_mc_info",
    // spectral decoding
    "aacd_decoder_setupParameters", "aacd_huffbookinit", "aacd_get_ics_info",
    "aacd_getgroup", "aacd_getics", "aacd_huffdecode", "aacd_hufftab",
    // spectral tools
    "aacd_map_mask", "aacd_synt", "aacd_intensity", "aacd_pns",
    "aacd_pns_noise_vector", "aacd_get_tns", "aacd_clr_tns",
    "aacd_tns_max_order", "aacd_tns_max_bands", "aacd_tns_decode_subblock",
    // filterbank
    "aacd_ITransform", "aacd_freq2time_adapt",
    // dynamic range control
    "aacd_drc_init", "aacd_drc_set_params", "aacd_drc_reset", "aacd_drc_parse",
    "aacd_drc_map_channels", "aacd_drc_apply",
    // constant tables and the banner
    "aacd_const_book1", "aacd_const_book2", "aacd_const_book3",
    "aacd_const_book4", "aacd_const_book5", "aacd_const_book6",
    "aacd_const_book7", "aacd_const_book8", "aacd_const_book9",
    "aacd_const_book10", "aacd_const_book11", "aacd_const_bookscl",
    "aacd_const_sampling_rate", "aacd_const_samp_rate_info",
    "aacd_const_iq_exp_tbl", "aacd_const_exptable", "aacd_const_idstrings"};

// Names the library defines in its dynamic symbol table: what a program
// linking it can resolve.
std::set<std::string> DefinedDynamicSymbols(const ElfFile &elf) {
  std::set<std::string> out;
  const Elf64_Shdr *dynsym = elf.find(SHT_DYNSYM);
  if (dynsym == nullptr) return out;
  for (const ElfFile::Symbol &s : elf.symbols(*dynsym)) {
    if (s.sym.st_shndx == SHN_UNDEF || s.name.empty()) continue;
    if (ELF64_ST_BIND(s.sym.st_info) == STB_LOCAL) continue;
    // AddressSanitizer's one-definition indicator beside each exported
    // global; the global itself is checked.
    if (s.name.rfind("__odr_asan.", 0) == 0) continue;
    out.insert(s.name);
  }
  return out;
}

TEST(Exports, SharedLibraryExportsExactlyThePublishedNames) {
  const ElfFile elf(AACLC_LIBRARY_FILE);
  ASSERT_TRUE(elf.valid()) << AACLC_LIBRARY_FILE;
  const std::set<std::string> defined = DefinedDynamicSymbols(elf);
  for (const std::string &name : defined) {
    EXPECT_EQ(kPublished.count(name), 1u)
        << "exported, not published: " << name;
  }
  for (const std::string &name : kPublished) {
    EXPECT_EQ(defined.count(name), 1u) << "published, not exported: " << name;
  }
}

}  // namespace
