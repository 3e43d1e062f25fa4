#pragma once
// How every pass ends when it has run to its end.

#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"

namespace Quarnel32 {

// The completion message; once the user has closed it, "Finished Corruption!".
inline RunOutcome CompletePass() {
  Messages().ShowMessage(MessageIcon::Information, kCompletionTitle, kCompletionText);
  SetStatus(kFinishedStatus);
  return RunOutcome::Completed;
}

}  // namespace Quarnel32
