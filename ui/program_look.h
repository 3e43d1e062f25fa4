#pragma once
// The look set once for the whole program, before any window opens.

namespace ui {

// The grey face and the usual font for the whole program, so that message boxes and dialogs that
// set no palette or font of their own share the look.
void ApplyProgramLook();

}  // namespace ui
