#include "engine/pass_failure.h"

#include "engine/conversions.h"

namespace Quarnel32 {
namespace {

std::string At(std::int64_t position) { return "&H" + HexRender(position); }

// For Open, Read and Write, where the position is the first one not done.
std::string DoneBefore(const PassFailure& f) {
  return f.logged ? "the replacements before it were written and are in the log"
                  : "the replacements before it were written";
}

// For CloseAfterWrite, where the write went through before the close failed, so the position
// itself counts as done.
std::string DoneUpTo(const PassFailure& f) {
  return f.logged ? "the replacements up to it were written and are in the log"
                  : "the replacements up to it were written";
}

}  // namespace

std::string PassFailureText(const PassFailure& f) {
  const std::string& path = f.path;
  std::string text;
  switch (f.fault) {
    case PassFault::Open:
    case PassFault::Read:
      text = std::string("Could not ") + (f.fault == PassFault::Open ? "open" : "read") +
             " the target file " + path + " at position " + At(f.position) + ": " + f.reason +
             ".\r\nThe pass stopped there: " + DoneBefore(f) +
             "; nothing was changed from this position on.";
      break;
    case PassFault::Write:
      text = "Could not write the target file " + path + " at position " + At(f.position) + ": " +
             f.reason + ".\r\nThe pass stopped there: " + DoneBefore(f) +
             (f.landed == 0 ? "; nothing was written from this position on."
                            : "; of the word at this position only its low byte was written, "
                              "and nothing after it.");
      break;
    case PassFault::CloseAfterWrite:
      text = "Closing the target file " + path + " after writing position " + At(f.position) +
             " failed: " + f.reason + ".\r\nThe pass stopped there: " + DoneUpTo(f) +
             ", but the system could not confirm that they reached the disk.";
      break;
    case PassFault::CloseAtEnd:
      text = "Closing the target file " + path + " failed: " + f.reason +
             ".\r\nEvery replacement of the pass was written" +
             (f.logged ? " and is in the log" : "") +
             ", but the system could not confirm that they reached the disk.";
      break;
  }
  if (!f.putBackFailure.empty())
    text +=
        "\r\nThe bytes after that position that the program had written ahead could not be "
        "put back (" +
        f.putBackFailure + "): they may hold replacements that are not in the log.";
  return text;
}

}  // namespace Quarnel32
