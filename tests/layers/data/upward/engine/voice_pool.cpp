// An engine source that reaches up into the core: the check must refuse it.
#include "patch_record.h"
#include "synth_core.h"
