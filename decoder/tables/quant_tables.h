// SPDX-License-Identifier: BSD-2-Clause
// The inverse quantisation tables: x^(4/3) (quant_tables.cpp) and the band
// gains 2^(t/4), t = 0 .. 127, which are the quarter-power table's entries
// from t = 0 on (gain_tables.cpp gives them this name).
#ifndef AACD_TABLES_QUANT_TABLES_H
#define AACD_TABLES_QUANT_TABLES_H

#include "aacd_state.h"

AACD_API const float aacd_const_iq_exp_tbl[128]; /* x^(4/3) */
AACD_API const float aacd_const_exptable[128];   /* 2^(t/4) */

#endif  // AACD_TABLES_QUANT_TABLES_H
