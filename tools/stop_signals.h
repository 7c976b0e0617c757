// SPDX-License-Identifier: BSD-2-Clause
// SIGINT, SIGTERM and SIGHUP stop aacdec at the next frame instead of
// killing it, so that its temporary files are removed.  A signal that was
// ignored when aacdec started (nohup, a shell's `trap '' HUP`) stays
// ignored, as the one who started it asked.
#ifndef AACDEC_STOP_SIGNALS_H
#define AACDEC_STOP_SIGNALS_H

namespace aacdec {

void InstallStopSignals();

// The number of the stop signal received, 0 while none was.
int StopSignal();

}  // namespace aacdec

#endif  // AACDEC_STOP_SIGNALS_H
