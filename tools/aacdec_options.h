// SPDX-License-Identifier: BSD-2-Clause
// Command line of aacdec.
#ifndef AACDEC_OPTIONS_H
#define AACDEC_OPTIONS_H

#include <cstdint>
#include <string>
#include <vector>

namespace aacdec {

enum class OutputFormat { kWav, kFlac, kAiff, kRaw };

// Most files decoded at once.
constexpr int kMaxJobs = 256;

struct Options {
  std::vector<std::string> inputs;  // as given on the command line
  // One decoding: its input (a path, or "-" for standard input) and output
  // (a path, or "-" for standard output).  With one input they are set by
  // ParseOptions, with several the batch sets them for each file.
  std::string input;
  std::string output;
  std::string output_dir;  // -d: outputs go there instead of beside inputs
  int jobs = 0;            // files decoded at once; 0: one per processor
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

// The output of `input` without -o: beside the input, or in -d's directory.
std::string OutputPathFor(const std::string& input, const Options& options);

const char* FormatName(OutputFormat format);

// Usage text printed by --help.
const char* UsageText();

}  // namespace aacdec

#endif  // AACDEC_OPTIONS_H
