// SPDX-License-Identifier: BSD-2-Clause
#include "aacdec_options.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace aacdec {
namespace {

struct FormatEntry {
  const char* name;
  const char* extension;
  OutputFormat format;
};

constexpr FormatEntry kFormats[] = {
    {"wav", ".wav", OutputFormat::kWav},
    {"flac", ".flac", OutputFormat::kFlac},
    {"aiff", ".aiff", OutputFormat::kAiff},
    {"raw", ".raw", OutputFormat::kRaw},
};

// Further extensions recognised on an output path.
constexpr FormatEntry kExtraExtensions[] = {
    {"aiff", ".aif", OutputFormat::kAiff},
    {"raw", ".pcm", OutputFormat::kRaw},
};

bool FormatFromName(const std::string& name, OutputFormat* format) {
  for (const FormatEntry& entry : kFormats) {
    if (strcasecmp(name.c_str(), entry.name) == 0) {
      *format = entry.format;
      return true;
    }
  }
  return false;
}

bool EndsWithCaseless(const std::string& text, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return text.size() > n &&
         strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

bool FormatFromPath(const std::string& path, OutputFormat* format) {
  for (const FormatEntry& entry : kFormats) {
    if (EndsWithCaseless(path, entry.extension)) {
      *format = entry.format;
      return true;
    }
  }
  for (const FormatEntry& entry : kExtraExtensions) {
    if (EndsWithCaseless(path, entry.extension)) {
      *format = entry.format;
      return true;
    }
  }
  return false;
}

bool ParseNumber(const std::string& text, double* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (end == nullptr || *end != '\0' || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// A level in dB below full scale, 0 to 31.75, with or without a minus sign,
// as quarter-dB steps.
bool ParseLevel(const std::string& text, uint16_t* steps) {
  double db = 0.0;
  if (!ParseNumber(text, &db)) return false;
  db = std::fabs(db);
  if (db > 31.75) return false;
  *steps = static_cast<uint16_t>(std::lround(db * 4.0));
  return true;
}

// A factor 0.0 to 1.0 as the library's 23-bit fraction.
bool ParseFactor(const std::string& text, uint32_t* fraction) {
  double factor = 0.0;
  if (!ParseNumber(text, &factor) || factor < 0.0 || factor > 1.0) {
    return false;
  }
  *fraction = static_cast<uint32_t>(std::lround(factor * 8388607.0));
  return true;
}

enum class Arg {
  kNone,
  kOutput,
  kFormat,
  kBits,
  kDrcTarget,
  kDrcCut,
  kDrcBoost,
  kDse
};

struct OptionEntry {
  const char* long_name;
  char short_name;
  Arg argument;  // kNone: a flag
  bool Options::*flag;
};

constexpr OptionEntry kOptionTable[] = {
    {"--output", 'o', Arg::kOutput, nullptr},
    {"--format", 'f', Arg::kFormat, nullptr},
    {"--bits", 'b', Arg::kBits, nullptr},
    {"--info", 'i', Arg::kNone, &Options::info},
    {"--drc", '\0', Arg::kNone, &Options::drc},
    {"--drc-target", '\0', Arg::kDrcTarget, nullptr},
    {"--drc-cut", '\0', Arg::kDrcCut, nullptr},
    {"--drc-boost", '\0', Arg::kDrcBoost, nullptr},
    {"--dse", '\0', Arg::kDse, nullptr},
    {"--conceal", '\0', Arg::kNone, &Options::conceal},
    {"--no-gapless", '\0', Arg::kNone, &Options::no_gapless},
    {"--quiet", 'q', Arg::kNone, &Options::quiet},
    {"--help", 'h', Arg::kNone, &Options::help},
    {"--version", 'V', Arg::kNone, &Options::version},
};

const OptionEntry* FindOption(const std::string& name) {
  for (const OptionEntry& entry : kOptionTable) {
    if (name == entry.long_name ||
        (entry.short_name != '\0' && name.size() == 2 && name[0] == '-' &&
         name[1] == entry.short_name)) {
      return &entry;
    }
  }
  return nullptr;
}

struct Parser {
  Options* options;
  std::string* error;
  bool format_given = false;

  bool Fail(const std::string& message) {
    *error = message;
    return false;
  }

  bool Apply(const OptionEntry& entry, const std::string& value) {
    const std::string name = entry.long_name;
    switch (entry.argument) {
      case Arg::kNone:
        options->*entry.flag = true;
        return true;
      case Arg::kOutput:
        if (value.empty()) return Fail("empty output name");
        options->output = value;
        return true;
      case Arg::kFormat:
        format_given = true;
        if (!FormatFromName(value, &options->format)) {
          return Fail("unknown format '" + value +
                      "' (choose wav, flac, aiff or raw)");
        }
        return true;
      case Arg::kBits:
        if (value != "16" && value != "32") {
          return Fail("--bits takes 16 or 32, not '" + value + "'");
        }
        options->bits = value == "16" ? 16 : 32;
        return true;
      case Arg::kDrcTarget:
        options->drc = true;
        if (!ParseLevel(value, &options->drc_target)) {
          return Fail(
              "--drc-target takes a level of 0 to 31.75 dB below "
              "full scale, not '" +
              value + "'");
        }
        return true;
      case Arg::kDrcCut:
      case Arg::kDrcBoost:
        options->drc = true;
        if (!ParseFactor(value, entry.argument == Arg::kDrcCut
                                    ? &options->drc_cut
                                    : &options->drc_boost)) {
          return Fail(name + " takes a factor from 0 to 1, not '" + value +
                      "'");
        }
        return true;
      case Arg::kDse:
        if (value.empty()) return Fail("empty --dse directory");
        options->dse_dir = value;
        return true;
    }
    return Fail("internal error in the option table");
  }

  bool Finish() {
    if (options->help || options->version) return true;
    if (options->input.empty()) return Fail("no input file given");
    if (options->info && !options->output.empty()) {
      return Fail("--info writes no output: drop -o");
    }
    if (!format_given && !options->output.empty()) {
      FormatFromPath(options->output, &options->format);
    }
    if (options->output.empty() && !options->info) {
      if (options->input == "-") {
        return Fail(
            "decoding standard input needs -o FILE (or -o - for "
            "standard output)");
      }
      options->output = DefaultOutputPath(options->input, options->format);
    }
    if (options->output != "-" && options->output == options->input) {
      return Fail("the output would overwrite the input '" + options->input +
                  "': name another with -o");
    }
    return true;
  }
};

}  // namespace

bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error) {
  Parser parser{options, error};
  bool options_done = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      if (!options->input.empty()) {
        return parser.Fail("more than one input given ('" + options->input +
                           "' and '" + arg + "')");
      }
      options->input = arg;
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    std::string name = arg;
    std::string value;
    bool has_inline_value = false;
    const size_t equals = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
      has_inline_value = true;
    }
    const OptionEntry* entry = FindOption(name);
    if (entry == nullptr) return parser.Fail("unknown option '" + name + "'");
    if (entry->argument == Arg::kNone) {
      if (has_inline_value) {
        return parser.Fail(name + " takes no value");
      }
    } else if (!has_inline_value) {
      if (i + 1 >= args.size()) {
        return parser.Fail(name + " needs a value");
      }
      value = args[++i];
    }
    if (!parser.Apply(*entry, value)) return false;
  }
  return parser.Finish();
}

std::string DefaultOutputPath(const std::string& input, OutputFormat format) {
  const char* extension = ".wav";
  for (const FormatEntry& entry : kFormats) {
    if (entry.format == format) extension = entry.extension;
  }
  const size_t slash = input.find_last_of('/');
  const size_t dot = input.find_last_of('.');
  const bool has_extension = dot != std::string::npos && dot > 0 &&
                             (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? input.substr(0, dot) : input) + extension;
}

const char* FormatName(OutputFormat format) {
  for (const FormatEntry& entry : kFormats) {
    if (entry.format == format) return entry.name;
  }
  return "?";
}

const char* UsageText() {
  return R"(Usage: aacdec INPUT [-o OUTPUT] [options]
Decodes an AAC-LC stream in ADTS frames into PCM audio.

  INPUT                 ADTS file, or - for standard input
  -o, --output OUTPUT   output file, or - for standard output
                        (default: INPUT with the extension of the format)
  -f, --format FORMAT   wav (default; RF64 beyond 4 GB), flac, aiff, or raw
                        (interleaved little-endian PCM); without --format
                        the extension of OUTPUT chooses
  -b, --bits 16|32      sample size (default 16; FLAC stores 32 as 24)
  -i, --info            print the stream's properties, write no file
      --drc             apply the stream's dynamic range control
      --drc-target DB   target level, 0 to 31.75 dB below full scale
                        (default 27; implies --drc)
      --drc-cut F       compression of loud passages, 0 to 1 (default 1)
      --drc-boost F     boost of quiet passages, 0 to 1 (default 1)
      --dse DIR         save data stream elements to DIR/dse-TAG.bin
      --conceal         write a frame of silence for each lost frame
  -q, --quiet           no progress, warnings or summary
  -h, --help            show this help
  -V, --version         show the versions of aacdec and libaaclc

Exit status: 0 all frames decoded; 1 output written but some frames were
lost or damaged; 2 usage error, unreadable or undecodable input, or output
that cannot be written.
)";
}

}  // namespace aacdec
