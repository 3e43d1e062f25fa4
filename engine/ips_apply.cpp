#include "engine/ips_apply.h"

#include <algorithm>
#include <vector>

#include "engine/apply_progress.h"
#include "engine/ips_reader.h"
#include "engine/patched_file.h"

namespace Quarnel32 {
namespace {

// Writes each record into the file; past the end the file grows.
class RecordWriter final : public IpsVisitor {
 public:
  explicit RecordWriter(PatchedFile& file) : file_(file) {}

  bool Write(std::uint64_t offset, const unsigned char* bytes, std::size_t size) override {
    return file_.Write(offset, bytes, size);
  }
  bool Fill(std::uint64_t offset, unsigned char value, std::size_t size) override {
    const std::vector<unsigned char> run(size, value);
    return file_.Write(offset, run.data(), run.size());
  }
  bool SetLength(std::uint64_t length) override { return file_.SetLength(length); }

 private:
  PatchedFile& file_;
};

ApplyResult Result(ApplyResult::End end, std::string problem, bool touched = false) {
  ApplyResult result;
  result.end = end;
  result.problem = std::move(problem);
  result.targetTouched = touched;
  return result;
}

}  // namespace

ApplyResult ApplyIps(PatchReader& reader, const std::string& target, const ApplyOptions& options) {
  using End = ApplyResult::End;
  ApplyProgress checking(options, ApplyStep::Checking, reader.Size());
  const IpsReading checked =
      ReadIps(reader, nullptr, [&checking](std::uint64_t done) { checking.At(done); });
  if (!checked.complete)
    return checked.problem.empty() ? Result(End::Failed, reader.Failure())
                                   : Result(End::Refused, checked.problem);
  PatchedFile file;
  if (!file.Open(target, &options.scratchFolder)) return Result(End::Failed, file.Failure());
  reader.Rewind();
  RecordWriter writer(file);
  ApplyProgress patching(options, ApplyStep::Patching, reader.Size());
  const IpsReading applied =
      ReadIps(reader, &writer, [&patching](std::uint64_t done) { patching.At(done); });
  if (!applied.complete || !file.Finish()) {
    std::string failure = file.Failure().empty() ? reader.Failure() : file.Failure();
    if (failure.empty())
      failure = "the patch changed while it was being applied: " + applied.problem;
    file.TakeBack(failure);
    return Result(End::Failed, failure, file.Touched());
  }
  ApplyResult result = Result(End::Applied, {});
  result.length = file.Size();
  return result;
}

}  // namespace Quarnel32
