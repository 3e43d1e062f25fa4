// Disk faults under the target: a write that reaches an offset writes what lies before it and
// fails (ENOSPC or EIO), a read that reaches an offset fails, the Nth close fails, the target
// vanishes; and a log that may hold only so many bytes. Either a string of one-access reads and
// writes, checked against the file as it should be, or a fast pass, checked against the same
// pass without faults: no access or pass reports success when a fault hit a write it had to make,
// and the file holds exactly what the results and the log say.

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/conversions.h"
#include "engine/file_io.h"
#include "engine/passes.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/log_replay.h"
#include "tests/fuzz/pass_input.h"

using namespace Quarnel32;
using namespace fuzz;

namespace {

// ---- One access at a time ----

std::int64_t AnyPosition(Choices& g) {
  if (g.Chance(90)) return g.Int(-1, 24);
  return pass_cases::Pick<std::int64_t>(g, {0, -1, INT64_MIN, INT32_MIN, -4294967296});
}

std::int32_t AnyValue(Choices& g) {
  if (g.Chance(70)) return g.Int(-70000, 70000);
  return pass_cases::Pick<std::int32_t>(
      g, {-1, 0, 255, 256, 65535, 65536, -32768, INT32_MIN, INT32_MAX});
}

struct Disk {
  Bytes bytes;          // what the target should hold
  bool present = true;  // the target exists
};

void CheckDisk(const Disk& disk, const std::string& what) {
  const std::string& path = State().targetPath;
  Check(std::filesystem::exists(path) == disk.present, what + ": the target appeared or vanished");
  if (disk.present) {
    const Bytes file = ReadFile(path);
    Check(file == disk.bytes, what + ": the file is not what the accesses say, at " +
                                  FirstDifference(file, disk.bytes));
  }
}

void Helpers(Choices& g) {
  Disk disk;
  disk.bytes = g.Data(static_cast<std::size_t>(g.Int(0, 16)));
  WriteFile(State().targetPath, disk.bytes);
  FileFaults faults;
  faults.path = State().targetPath;
  SetFileFaults(&faults);

  for (int op = g.Int(1, 24); op > 0; --op) {
    const int kind = g.Int(0, 7);
    if (kind == 4) {
      faults.writeLimit = g.Chance(20) ? UINT64_MAX : static_cast<std::uint64_t>(g.Int(0, 20));
      faults.writeError = g.Chance(50) ? ENOSPC : EIO;
      continue;
    }
    if (kind == 5) {
      faults.readLimit = g.Chance(20) ? UINT64_MAX : static_cast<std::uint64_t>(g.Int(0, 20));
      continue;
    }
    if (kind == 6) {
      faults.closeFailsAt = faults.closes + g.Int(1, 3);
      continue;
    }
    if (kind == 7) {
      if (disk.present) {
        std::filesystem::remove(State().targetPath);
      } else {
        WriteFile(State().targetPath, disk.bytes);
      }
      disk.present = !disk.present;
      continue;
    }

    const bool word = kind == 1 || kind == 3;
    const bool write = kind >= 2;
    const std::int64_t position = AnyPosition(g);
    const std::size_t width = word ? 2 : 1;
    const bool valid = position >= 1;
    const std::uint64_t offset = valid ? static_cast<std::uint64_t>(position - 1) : 0;
    const int closesBefore = faults.closes;
    const std::string what = std::string(write ? "write" : "read") + (word ? " word" : " byte") +
                             " at " + std::to_string(position);

    std::int32_t value = write ? AnyValue(g) : -12345;
    const std::int32_t given = value;
    AccessResult result;
    if (kind == 0) result = ReadByteAt(position, value);
    if (kind == 1) result = ReadWordAt(position, value);
    if (kind == 2) result = WriteByteAt(position, value);
    if (kind == 3) result = WriteWordAt(position, value);
    const bool closeFailed =
        closesBefore < faults.closeFailsAt && faults.closes >= faults.closeFailsAt;

    if (!valid || !disk.present) {
      Check(!result, what + ": an access that cannot be made reports success");
      Check(!valid || result.stage == AccessResult::Stage::Open,
            what + ": a missing target failed elsewhere than at opening it");
      if (!write) Check(value == given, what + ": a failed read stored a value");
      CheckDisk(disk, what);
      continue;
    }

    if (!write) {
      const bool reaches = offset + width > faults.readLimit;
      // Bytes that are there and cannot be read must fail the read; past the end of the file
      // nothing is read, and the read may or may not get that far.
      const bool mustFail = closeFailed || (reaches && faults.readLimit < disk.bytes.size());
      if (mustFail) Check(!result, what + ": a read that a fault hit reports success");
      if (!reaches && !closeFailed)
        Check(static_cast<bool>(result), what + ": a read without a fault failed");
      if (result) {
        Check(value == ValueAt(disk.bytes, position, word),
              what + ": the value read is not the file's");
      } else {
        Check(value == given, what + ": a failed read stored a value");
      }
      CheckDisk(disk, what);
      continue;
    }

    // What the write must leave in the caller's variable and send to the file.
    std::int32_t expected = given;
    if (word) {
      if (expected > 65535) expected = 65535;
    } else {
      expected = expected > 255 ? 255 : (expected < 0 ? 0 : expected);
    }
    Check(value == expected, what + ": the value left in the variable is not the value written");
    const auto pattern = static_cast<std::uint16_t>(expected);
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(pattern & 0xFF),
                                   static_cast<std::uint8_t>(pattern >> 8)};
    const bool reaches = offset + width > faults.writeLimit;
    std::size_t landed = width;
    if (reaches)
      landed =
          offset >= faults.writeLimit ? 0 : static_cast<std::size_t>(faults.writeLimit - offset);
    if (reaches) {
      Check(!result && result.stage == AccessResult::Stage::Transfer,
            what + ": a write that reached a full disk reports success");
      Check(result.landed == landed, what + ": the count of bytes that reached the file is wrong");
    } else if (closeFailed) {
      Check(!result && result.stage == AccessResult::Stage::Close,
            what + ": a write whose close failed reports success");
    } else {
      Check(static_cast<bool>(result), what + ": a write without a fault failed");
    }
    for (std::size_t i = 0; i < landed; ++i)
      Put(disk.bytes, position + static_cast<std::int64_t>(i), bytes[i]);
    CheckDisk(disk, what);
  }
  SetFileFaults(nullptr);
}

// ---- The fast pass ----

enum class Fault { None, Write, Close, WriteAndClose, Memory };

void Pass(Choices& head, Choices& g) {
  const auto fault = static_cast<Fault>(head.Int(0, 4));
  const PassInput in = DecodePass(g);
  FileFaults faults;
  faults.path = Scratch::Get().Target();
  if (fault == Fault::Write || fault == Fault::WriteAndClose) {
    faults.writeLimit =
        static_cast<std::uint64_t>(head.Int(0, static_cast<int>(in.file.size()) + 10));
    faults.writeError = head.Chance(50) ? ENOSPC : EIO;
  }
  if (fault == Fault::Close || fault == Fault::WriteAndClose) faults.closeFailsAt = head.Int(1, 2);
  const std::size_t memoryLimit =
      fault == Fault::Memory ? pass_cases::Pick<std::size_t>(head, {1, 300, 1000, 3000, 100000})
                             : SIZE_MAX;

  // Without faults, logging every write.
  Session clean(in);
  clean.settings.chkLog = true;
  PassPlan plan;
  if (PlanPass(clean.Inputs(), clean.settings.optLong, plan)) return;
  if (plan.end > static_cast<std::int64_t>(in.file.size()) + 8) return;
  const std::size_t firstLine = State().log.LineCount();
  const RunOutcome cleanResult = RunPass(plan, clean.Inputs(), Scratch::Get().Target(), in.options);
  Check(cleanResult == RunOutcome::Completed, "a pass without faults did not complete");
  std::vector<LoggedWrite> writes;
  std::vector<std::string> lines;
  const bool longForm = plan.filter != SearchFilter::AllBytes;
  for (std::size_t i = firstLine; i < State().log.LineCount(); ++i) {
    lines.push_back(State().log.Line(i));
    LoggedWrite w;
    Check(ParseLine(lines.back(), longForm, w),
          "a log line that does not read back: " + lines.back());
    writes.push_back(w);
  }
  const Bytes cleanFile = ReadFile(Scratch::Get().Target());
  const std::vector<Message> cleanMessages = Recorded().messages;

  // The first write that reaches the full disk: the pass must stop there.
  const std::size_t width = plan.word ? 2 : 1;
  std::size_t stop = writes.size();
  for (std::size_t k = 0; k < writes.size() && stop == writes.size(); ++k)
    if (static_cast<std::uint64_t>(writes[k].position - 1) + width > faults.writeLimit) stop = k;

  // The same pass with the faults and the input's own logging.
  Session faulted(in);
  PassPlan faultedPlan;
  Check(!PlanPass(faulted.Inputs(), faulted.settings.optLong, faultedPlan),
        "settings planned again without logging are refused");
  PassOptions options = in.options;
  options.logMemoryLimit = memoryLimit;
  SetFileFaults(&faults);
  const RunOutcome result =
      RunPass(faultedPlan, faulted.Inputs(), Scratch::Get().Target(), options);
  SetFileFaults(nullptr);
  const Bytes file = ReadFile(Scratch::Get().Target());
  const std::vector<Message>& messages = Recorded().messages;
  const bool closeFailed = faults.closeFailsAt > 0 && faults.closes >= faults.closeFailsAt;
  const bool memoryStop =
      messages.size() == 1 && messages[0].text.find("filled the memory") != std::string::npos;

  // How many of the clean pass's writes the file and the log must hold.
  std::size_t made = writes.size();
  if (stop < writes.size()) {
    made = stop;
    Check(result == RunOutcome::Failed,
          "a pass reports success though a write reached a full disk");
    Check(messages.size() == 1 &&
              messages[0].text.find("at position &H" + HexRender(writes[stop].position) + ":") !=
                  std::string::npos,
          "the box does not name the first write that failed");
  } else if (closeFailed) {
    Check(result == RunOutcome::Failed, "a pass reports success though closing the target failed");
  } else if (memoryStop) {
    Check(fault == Fault::Memory && faulted.settings.chkLog,
          "a pass stopped for memory it was not short of");
    Check(result == RunOutcome::Failed, "a pass stopped for memory reports success");
    made = State().log.LineCount() - firstLine;
    Check(made <= writes.size(), "a pass stopped for memory logged more than the whole pass");
  } else {
    Check(result == RunOutcome::Completed, "a pass that no fault hit did not complete");
    Check(file == cleanFile,
          "a pass that no fault hit left another file, at " + FirstDifference(file, cleanFile));
    Check(messages == cleanMessages, "a pass that no fault hit showed other boxes");
  }

  if (faulted.settings.chkLog) {
    Check(State().log.LineCount() - firstLine == made,
          "the log does not hold one line per write made");
    for (std::size_t k = 0; k < made; ++k)
      Check(State().log.Line(firstLine + k) == lines[k],
            "a log line differs from the pass without faults");
  }
  Bytes expected = in.file;
  for (std::size_t k = 0; k < made; ++k) {
    const auto pattern = static_cast<std::uint16_t>(writes[k].value);
    Put(expected, writes[k].position, static_cast<std::uint8_t>(pattern & 0xFF));
    if (plan.word) Put(expected, writes[k].position + 1, static_cast<std::uint8_t>(pattern >> 8));
  }
  // A word that the full disk cut in half keeps its low byte.
  if (made < writes.size() && plan.word &&
      static_cast<std::uint64_t>(writes[made].position) == faults.writeLimit)
    Put(expected, writes[made].position, static_cast<std::uint8_t>(writes[made].value & 0xFF));
  Check(file == expected,
        "the file is not the old file with the writes made, at " + FirstDifference(file, expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SplitInput input(data, size, 6);
  FreshStart();
  if (input.head.Chance(40)) {
    Helpers(input.rest);
  } else {
    Pass(input.head, input.rest);
  }
  return 0;
}
