// SPDX-License-Identifier: BSD-2-Clause
// Logging of the component: every message carries the function name and
// the source line; trace entries on handler entry have an empty message.
#ifndef VELA_MC_AACD_LOG_H
#define VELA_MC_AACD_LOG_H

#include "vela_framework.h"

#define AACD_LOG(level, ...) \
  VelaLogFormat(level, __func__, __LINE__, __VA_ARGS__)
#define AACD_LOG_ENTRY() AACD_LOG(VELA_LOG_TRACE, "%s", "")

#endif  // VELA_MC_AACD_LOG_H
