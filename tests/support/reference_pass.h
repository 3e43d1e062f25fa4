#pragma once
// The passes as plain steps over one access at a time: every read and write opens and closes the
// target, the position travels as "&H" text between iterations, and the status line is set at
// every position. Slow, and obviously what the program describes: the fast pass is proved
// against it (tests, fuzzing) and measured against it (benchmarks).

#include "engine/passes.h"

namespace Quarnel32 {

// A planned pass over the target path, one access at a time.
RunOutcome RunReferencePass(const PassPlan& plan, const RunInputs& inputs);

}  // namespace Quarnel32
