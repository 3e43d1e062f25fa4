// The Erode command: checks the offsets, takes the backup copy, runs the pass.

#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/conversions.h"
#include "engine/file_copy.h"
#include "engine/file_io.h"
#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"

namespace Quarnel32 {
namespace {

namespace fs = std::filesystem;

bool StartsWithHexLetter(const std::string& text) {
  if (text.empty()) return false;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return c >= 'A' && c <= 'F';
}

// Copies the target into the Backup folder, through a temporary file so that a failed copy
// never replaces an earlier backup with half a file.
std::optional<std::string> TakeBackup(const std::string& target, const PassOptions& options) {
  const fs::path folder = fs::path(State().programFolder) / "Backup";
  const fs::path backup = folder / FileNameFromPath(target);
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return "The Backup folder " + folder.string() +
           (ec ? " cannot be used: " + ec.message() : std::string(" does not exist")) +
           ", so no backup copy could be taken.\r\n" + std::string(kNothingChanged);
  CopyOptions copy;
  copy.progress = options.backupProgress;
  const CopyResult copied = CopyWholeFile(target, backup.string(), copy);
  if (!copied)
    return "Could not copy the target file to the backup " + backup.string() + ": " +
           (copied.file == backup.string() ? copied.Reason() : copied.Describe()) + ".\r\n" +
           std::string(kNothingChanged);
  return std::nullopt;
}

RunOutcome Refuse(const std::string& text) {
  ShowError(text);
  return RunOutcome::Refused;
}

// A target the pass could not open is refused before the backup, which would otherwise replace
// the earlier backup for nothing.
std::optional<std::string> CheckTargetOpens(const std::string& target) {
  File file;
  if (IoStatus opened = file.Open(target, File::Mode::ReadWrite); !opened)
    return "Could not open the target file " + target +
           " for reading and writing: " + opened.Reason() + ".\r\n" + std::string(kNothingChanged);
  return std::nullopt;
}

RunOutcome PlanAndRun(const RunInputs& inputs, bool word, bool backup, const PassOptions& options) {
  const std::string& target = State().targetPath;
  PassPlan plan;
  if (auto refusal = PlanPass(inputs, word, plan)) return Refuse(*refusal);
  if (auto refusal = CheckTargetOpens(target)) return Refuse(*refusal);
  if (backup) {
    if (auto failure = TakeBackup(target, options)) return Refuse(*failure);
  }
  return RunPass(plan, inputs, target, options);
}

}  // namespace

RunOutcome QuarnelByte(const RunInputs& inputs, const PassOptions& options) {
  return PlanAndRun(inputs, false, false, options);
}
RunOutcome QuarnelLong(const RunInputs& inputs, const PassOptions& options) {
  return PlanAndRun(inputs, true, false, options);
}

RunOutcome Erode(const RunInputs& inputs, const PassOptions& options) {
  const RunSettings& s = inputs.settings;
  if (auto refusal = OffsetDigitsRefusal(s)) return Refuse(*refusal);
  if (ReadNumber(s.txtStart) <= 0 && !StartsWithHexLetter(s.txtStart))
    return Refuse(kStartCheckMessage);

  const std::string& target = State().targetPath;
  std::error_code ec;
  const std::uintmax_t length = fs::file_size(target, ec);
  if (ec)
    return Refuse("The size of the target file " + target + " cannot be read: " + ec.message() +
                  ".\r\n" + std::string(kNothingChanged));
  if (HexTextToNumber("&H" + s.txtEnd) > static_cast<std::int64_t>(length))
    return Refuse("Ending Offset larger than file size!  The file is " + std::to_string(length) +
                  " bytes long.");

  return PlanAndRun(inputs, !s.optByte, s.chkBackup, options);
}

}  // namespace Quarnel32
