// SPDX-License-Identifier: BSD-2-Clause
// Decoding many files with one command: each input to its own output
// (beside it, or in -d's directory), several at once (-j), one line per
// file, the exit status the worst of all.
#ifndef AACDEC_BATCH_H
#define AACDEC_BATCH_H

#include <functional>
#include <string>

#include "aacdec_options.h"

namespace aacdec {

// aacdec's exit statuses, for one file and, as the worst of them, for a
// batch: every frame decoded; the output written but frames lost or
// damaged; a usage error, an unusable input or an output not written.
constexpr int kExitOk = 0;
constexpr int kExitFramesLost = 1;
constexpr int kExitFatal = 2;

// Decodes one file as `options` (input and output set) say; returns its exit
// status and leaves its one line of messages in `line` ("" when there was
// nothing to say).
using DecodeOne = std::function<int(const Options& options, std::string* line)>;

// Decodes every input of `options`.  Outputs that would collide with each
// other or with an input are refused before anything is decoded.
int RunBatch(const Options& options, const DecodeOne& decode);

}  // namespace aacdec

#endif  // AACDEC_BATCH_H
