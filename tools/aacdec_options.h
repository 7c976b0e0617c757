// SPDX-License-Identifier: BSD-2-Clause
// Command line of aacdec.
#ifndef AACDEC_OPTIONS_H
#define AACDEC_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

namespace aacdec {

enum class OutputFormat { kWav, kFlac, kAiff, kRaw };

struct Options {
  std::string input;   // path, or "-" for standard input
  std::string output;  // path, or "-" for standard output
  OutputFormat format = OutputFormat::kWav;
  int bits = 16;  // 16 or 32
  bool info = false;
  bool drc = false;
  uint16_t drc_target = 108;      // quarter-dB steps below full scale
  uint32_t drc_cut = 0x7FFFFF;    // 23-bit fraction of 1.0
  uint32_t drc_boost = 0x7FFFFF;  // 23-bit fraction of 1.0
  std::string dse_dir;            // empty: data stream elements are not saved
  bool conceal = false;
  bool no_gapless = false;  // keep the priming and padding samples
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// Parses argv[1..].  On failure returns false with a one-line reason in
// `error`.  With --help or --version the other arguments are not required.
bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error);

// The output path used when -o is not given: the input path with its
// extension replaced by the format's one.
std::string DefaultOutputPath(const std::string& input, OutputFormat format);

const char* FormatName(OutputFormat format);

// Usage text printed by --help.
const char* UsageText();

}  // namespace aacdec

#endif  // AACDEC_OPTIONS_H
