/*
 * Defines low() as high() minus one, including high.h by two spellings.
 */
#include "low/low.h"

#include "../high/high.h"
#include "high/high.h"

int low() {
    return high() - 1;
}
