// What each build of the cross-check supplies: how the output starts and
// where the power readings come from.
#ifndef CELLORA_CROSSCHECK_H
#define CELLORA_CROSSCHECK_H

#include "platform.h"

// Called first: output as plain bytes, readings from SetReading.
void StartProbe(void);
// The power status the next query answers with.
void SetReading(BYTE acLine, BYTE percent);

#endif
