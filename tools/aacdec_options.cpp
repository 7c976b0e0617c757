// SPDX-License-Identifier: BSD-2-Clause
#include "aacdec_options.h"

#include <getopt.h>
#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace aacdec {
namespace {

// Turns the aacdec command line into an Options record and works out where the decoded audio goes.
// ParseOptions feeds the arguments to getopt_long, Parser::Apply stores each option as it is met,
// and Parser::Finish then checks the combination, which needs the operands collected first. The
// format tables serve name lookup, extension matching and output naming alike. Failures travel as
// a false return with one message in the caller's error string. getopt_long keeps its state in
// globals, so two parses must not run at the same time.
struct FormatEntry {
  const char* name;
  const char* extension;
  OutputFormat format;
};

// One row per format, because DefaultOutputPath keeps the last row that matches. An alias such as
// ".aif" in this table would become the default extension, so aliases go in kExtraExtensions.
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
  // The strict comparison demands at least one character before the suffix, so a path that is just
  // ".wav" does not match. It also keeps the subtraction from wrapping on short paths.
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
  // strtod skips leading white space by itself, so " 5" has to be refused here. Trailing
  // characters are caught by the check of end below.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  // For "12x" end stops at the x, and for "+" nothing is converted and end stays at the start, so
  // both fail. isfinite refuses "inf", "nan" and values that overflow, such as "1e999".
  if (end == nullptr || *end != '\0' || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// A level in dB below full scale, 0 to 31.75, with or without a minus sign,
// as quarter-dB steps.
bool ParseLevel(const std::string& text, uint16_t* steps) {
  double db = 0.0;
  if (!ParseNumber(text, &db)) return false;
  // "-20" and "20" both give 20 dB, stored as 80 steps. The upper limit of 31.75 gives 127, and
  // 20.1 gives 80.4, rounded to 80.
  db = std::fabs(db);
  if (db > 31.75) return false;
  *steps = static_cast<uint16_t>(std::lround(db * 4.0));
  return true;
}

// A factor 0.0 to 1.0 as the library's 23-bit fraction.
bool ParseFactor(const std::string& text, uint32_t* fraction) {
  double factor = 0.0;
  // NaN would pass both range comparisons, but ParseNumber has already refused it. The range keeps
  // the result within 0 to 8388607: 1.0 gives 0x7FFFFF, the default in Options, and 0.5 gives
  // 4194303.5, rounded to 4194304.
  if (!ParseNumber(text, &factor) || factor < 0.0 || factor > 1.0) {
    return false;
  }
  *fraction = static_cast<uint32_t>(std::lround(factor * 8388607.0));
  return true;
}

// Values of getopt_long for the options without a short form.
enum LongOnly {
  // Starts above every character code, so these values cannot collide with a short option and
  // ParseOptions can tell the two kinds apart by comparing with 256.
  kDrc = 256,
  kDrcTarget,
  kDrcCut,
  kDrcBoost,
  kDse,
  kConceal,
  kNoGapless,
};

// The leading colon makes getopt_long return ':' for a missing value instead of '?', which lets
// ParseOptions word the two errors differently. A colon after a letter means that the option takes
// a value, and must agree with required_argument in kLongOptions.
constexpr char kShortOptions[] = ":o:f:b:id:j:qhV";

// The null flag pointers make getopt_long return the last column, which is what Parser::Apply
// switches on. The row of zeros ends the table for getopt_long and must stay last.
constexpr struct option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, 'f'},
    {"bits", required_argument, nullptr, 'b'},
    {"info", no_argument, nullptr, 'i'},
    {"output-dir", required_argument, nullptr, 'd'},
    {"jobs", required_argument, nullptr, 'j'},
    {"drc", no_argument, nullptr, kDrc},
    {"drc-target", required_argument, nullptr, kDrcTarget},
    {"drc-cut", required_argument, nullptr, kDrcCut},
    {"drc-boost", required_argument, nullptr, kDrcBoost},
    {"dse", required_argument, nullptr, kDse},
    {"conceal", no_argument, nullptr, kConceal},
    {"no-gapless", no_argument, nullptr, kNoGapless},
    {"quiet", no_argument, nullptr, 'q'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The option as the user wrote it, without any "=value".
std::string WrittenName(const char* arg, int short_name) {
  std::string text = arg != nullptr ? arg : "";
  // "--format=mp3" gives "--format"; without an equals sign find returns npos and the whole text
  // is kept. Short options may be grouped, as in "-qo", so their name is built from the letter and
  // not from the argument.
  if (text.compare(0, 2, "--") == 0) return text.substr(0, text.find('='));
  return std::string("-") + static_cast<char>(short_name);
}

// The long name of an option that getopt_long matched, for messages.
std::string LongName(int value) {
  for (const struct option& entry : kLongOptions) {
    // The closing row has a null name and must be passed over before the name is used. Options
    // with a short letter are found too: 'i' gives "--info".
    if (entry.name != nullptr && entry.val == value) {
      return std::string("--") + entry.name;
    }
  }
  return "?";
}

bool ParseJobs(const std::string& text, int* jobs) {
  double value = 0.0;
  // The range is tested before the conversion to int, which is undefined for values that int
  // cannot hold. Comparing with the converted value then refuses fractions: 2.5 becomes 2 and
  // differs.
  if (!ParseNumber(text, &value) || value < 1 || value > kMaxJobs ||
      value != static_cast<int>(value)) {
    return false;
  }
  *jobs = static_cast<int>(value);
  return true;
}

// Collects the state of one parse. It owns neither pointer, and both must outlive it.
struct Parser {
  Options* options;
  std::string* error;
  bool format_given = false;

  // Returns false so that callers can report and leave in one statement.
  bool Fail(const std::string& message) {
    *error = message;
    return false;
  }

  // Stores one option. A repeated option overwrites the earlier value, and what was stored before
  // a failure stays in options, so the caller should not use them after a false return.
  bool Apply(int option, const std::string& value) {
    switch (option) {
      case 'o':
        // An empty output stands for "no -o given" in Finish, so an explicitly empty name must be
        // refused here. The same holds for the directory options.
        if (value.empty()) return Fail("empty output name");
        options->output = value;
        return true;
      case 'f':
        // Remembered separately because the default format is itself a valid choice: "-f wav -o
        // x.flac" must stay WAV, and Finish could not tell that from no -f at all.
        format_given = true;
        if (!FormatFromName(value, &options->format)) {
          return Fail("unknown format '" + value +
                      "' (choose wav, flac, aiff or raw)");
        }
        return true;
      case 'b':
        // Compared as text, so spellings such as "016" or "16.0" are refused.
        if (value != "16" && value != "32") {
          return Fail("--bits takes 16 or 32, not '" + value + "'");
        }
        options->bits = value == "16" ? 16 : 32;
        return true;
      case 'i':
        options->info = true;
        return true;
      case 'd':
        if (value.empty()) return Fail("empty output directory name");
        options->output_dir = value;
        return true;
      case 'j':
        if (!ParseJobs(value, &options->jobs)) {
          return Fail("--jobs takes a number of files from 1 to " +
                      std::to_string(kMaxJobs) + ", not '" + value + "'");
        }
        return true;
      case kDrc:
        options->drc = true;
        return true;
      case kDrcTarget:
        // Setting a target, cut or boost turns range control on without --drc. A value with a
        // minus sign reaches this case as well, since getopt_long takes the argument after
        // "--drc-target" as its value whatever it starts with.
        options->drc = true;
        if (!ParseLevel(value, &options->drc_target)) {
          return Fail(
              "--drc-target takes a level of 0 to 31.75 dB below "
              "full scale, not '" +
              value + "'");
        }
        return true;
      case kDrcCut:
      case kDrcBoost:
        options->drc = true;
        if (!ParseFactor(value, option == kDrcCut ? &options->drc_cut
                                                  : &options->drc_boost)) {
          return Fail(LongName(option) + " takes a factor from 0 to 1, not '" +
                      value + "'");
        }
        return true;
      case kDse:
        if (value.empty()) return Fail("empty --dse directory");
        options->dse_dir = value;
        return true;
      case kConceal:
        options->conceal = true;
        return true;
      case kNoGapless:
        options->no_gapless = true;
        return true;
      case 'q':
        options->quiet = true;
        return true;
      case 'h':
        options->help = true;
        return true;
      case 'V':
        options->version = true;
        return true;
      default:
        return Fail("internal error in the option table");
    }
  }

  // Checks the options against each other and fills in what was left open. It runs once, after the
  // last option and operand, because the order on the command line must not matter.
  bool Finish() {
    // Comes first so that --help and --version work without an input; input and output are then
    // not derived.
    if (options->help || options->version) return true;
    std::vector<std::string>& inputs = options->inputs;
    if (inputs.empty()) return Fail("no input file given");
    if (options->info && !options->output.empty()) {
      return Fail("--info writes no output: drop -o");
    }
    if (options->info && !options->output_dir.empty()) {
      return Fail("--info writes no output: drop -d");
    }
    if (!options->output.empty() && !options->output_dir.empty()) {
      return Fail("-o names the output file, -d its directory: give one");
    }
    // The result is ignored on purpose: an unknown extension, or "-" for standard output, keeps
    // the format already in options. This must precede the derivation of a default output, which
    // uses the format.
    if (!format_given && !options->output.empty()) {
      FormatFromPath(options->output, &options->format);
    }
    // Several inputs leave options->input and options->output empty, to be set for each file by
    // the batch. Only the checks that concern the whole list are made here.
    if (inputs.size() > 1) {
      if (!options->output.empty()) {
        return Fail("-o names one output, but " +
                    std::to_string(inputs.size()) +
                    " inputs are given: use -d DIR for several");
      }
      for (const std::string& input : inputs) {
        if (input == "-") {
          return Fail("standard input cannot be one of several inputs");
        }
      }
      return true;
    }
    options->input = inputs[0];
    // Standard input has no name to derive an output from, so -o is required unless only --info is
    // wanted.
    if (options->output.empty() && !options->info) {
      if (options->input == "-") {
        return Fail(
            "decoding standard input needs -o FILE (or -o - for "
            "standard output)");
      }
      options->output = OutputPathFor(options->input, *options);
    }
    // Catches the derived name too: input "a.wav" with the default format also gives "a.wav".
    // Standard output is exempt, since reading "-" and writing "-" touches two different streams.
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
  // getopt_long wants an argv array of writable strings and reorders its pointers, so the
  // arguments are copied. Index 0 holds a program name because scanning begins at index 1.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back("aacdec");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only once storage is complete, as a later growth could move the
  // strings. The closing null follows the argv convention and is not counted in argc.
  for (std::string& arg : storage) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Parser parser{options, error};
  optind = 0;  // glibc: a full reset, so that the parser can run again
  // Silences getopt_long's own messages, so that the reason reaches the caller only through error.
  opterr = 0;
  for (;;) {
    int index = -1;
    const int option =
        getopt_long(argc, argv.data(), kShortOptions, kLongOptions, &index);
    if (option == -1) break;
    const char* written = argv[static_cast<size_t>(optind - 1)];
    if (option == '?') {
      // An unknown option, or a value given to a flag (--info=x).
      const std::string name = WrittenName(written, optopt);
      // For "--info=x" glibc sets optopt to 'i', and both names come out as "--info". For an
      // unknown long option optopt is 0, which leads to the last message below.
      if (optopt != 0 && name == LongName(optopt)) {
        return parser.Fail(name + " takes no value");
      }
      if (optopt != 0 && optopt < 256) {
        return parser.Fail("unknown option '-" +
                           std::string(1, static_cast<char>(optopt)) + "'");
      }
      return parser.Fail("unknown option '" + name + "'");
    }
    if (option == ':') {
      // Covers "--output" and "-o" at the end of the line; for the group "-qo" the message names
      // "-o".
      return parser.Fail(WrittenName(written, optopt) + " needs a value");
    }
    // optarg is null for flags, and a std::string must not be built from a null pointer.
    if (!parser.Apply(option, optarg != nullptr ? optarg : "")) return false;
  }
  // A lone "-" counts as an operand for getopt_long, so standard input arrives here like a file
  // name.
  for (int i = optind; i < argc; ++i) {
    // getopt_long has moved the operands behind the options.
    options->inputs.push_back(argv[static_cast<size_t>(i)]);
  }
  return parser.Finish();
}

std::string OutputPathFor(const std::string& input, const Options& options) {
  // Replaces the extension first and the directory second: "music/a.aac" with directory "out/"
  // goes through "music/a.wav" and "a.wav" to "out/a.wav".
  std::string path = DefaultOutputPath(input, options.format);
  if (options.output_dir.empty()) return path;
  const size_t slash = path.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  // Trailing slashes are dropped, but one character is kept so that the root directory does not
  // turn into an empty name.
  std::string dir = options.output_dir;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/" + name;
}

std::string DefaultOutputPath(const std::string& input, OutputFormat format) {
  const char* extension = ".wav";
  for (const FormatEntry& entry : kFormats) {
    if (entry.format == format) extension = entry.extension;
  }
  const size_t slash = input.find_last_of('/');
  const size_t dot = input.find_last_of('.');
  // The dot must lie in the last path component and not be its first character. "x.aac" gives
  // "x.wav", while "a.b/c" gives "a.b/c.wav" and the hidden file "dir/.x" gives "dir/.x.wav".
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
       aacdec INPUT... [-d DIR] [-j N] [options]
Decodes AAC-LC audio from ADTS, MP4/M4A/MOV (also fragmented) or MPEG-TS
into PCM audio; the input's content, not its name, tells which it is.

  INPUT                 input file, or - for standard input
  -o, --output OUTPUT   output file, or - for standard output
                        (default: INPUT with the extension of the format)
  -d, --output-dir DIR  write the outputs into DIR instead of beside the
                        inputs
  -j, --jobs N          decode N files at once (default: one per processor)
  -f, --format FORMAT   wav (default; RF64 beyond 4 GB), flac, aiff, or raw
                        (interleaved little-endian PCM); without --format
                        the extension of OUTPUT chooses
  -b, --bits 16|32      sample size (default 16; FLAC stores 32 as 24)
  -i, --info            print the stream's properties, write no file
      --no-gapless      keep the encoder's priming and padding samples that
                        an MP4 file's edit list or iTunSMPB tag trims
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
that cannot be written.  With several inputs, the worst of all.
)";
}

}  // namespace aacdec
