#pragma once
// What quarnel-cli's exit status tells. Of several targets, the worst outcome counts.

namespace cli {

enum ExitCode : int {
  kDone = 0,       // every copy made and eroded
  kRefused = 1,    // the settings were refused (the window's error box on stderr)
  kBadUsage = 2,   // the command line is wrong; nothing was read or written
  kIoFailure = 3,  // a file could not be read, copied or written
};

}  // namespace cli
