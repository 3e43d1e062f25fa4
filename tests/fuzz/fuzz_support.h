#pragma once
// Shared by the fuzz targets: a broken invariant stops the fuzzer, the fuzzer's input read as
// choices, a scratch folder holding the program folder and the target, and recorders for the
// status line and the message boxes.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <string>
#include <vector>

#include "engine/file_io.h"
#include "engine/outlets.h"
#include "engine/passes.h"
#include "engine/quarnel32.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// A broken invariant: says which, and aborts, which the fuzzer reports with the input.
[[noreturn]] inline void Broken(const std::string& what) {
  std::fprintf(stderr, "INVARIANT BROKEN: %s\n", what.c_str());
  std::abort();
}

inline void Check(bool holds, const std::string& what) {
  if (!holds) Broken(what);
}

// Where two files first differ, for a report: "position 5: 3 against 7".
inline std::string FirstDifference(const Bytes& a, const Bytes& b) {
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const auto shown = [&](const Bytes& f) {
      return i < f.size() ? std::to_string(f[i]) : std::string("none");
    };
    if (i >= a.size() || i >= b.size() || a[i] != b[i])
      return "position " + std::to_string(i + 1) + ": " + shown(a) + " against " + shown(b);
  }
  return "none";
}

// The fuzzer's input as the choices a generator would make. Once the input is used up every
// number is its lowest and every chance fails, so that short inputs stay plain and quick.
class Choices {
 public:
  explicit Choices(FuzzedDataProvider& data) : data_(data) {}
  int Int(int low, int high) { return data_.ConsumeIntegralInRange<int>(low, high); }
  bool Chance(int percent) { return Int(1, 100) > 100 - percent; }
  template <typename T>
  T Any() {
    return data_.ConsumeIntegral<T>();
  }
  std::string Text(std::size_t maxLength) { return data_.ConsumeRandomLengthString(maxLength); }
  Bytes Data(std::size_t size) { return data_.ConsumeBytes<std::uint8_t>(size); }

 private:
  FuzzedDataProvider& data_;
};

// An input in two parts: its first few bytes choose how a target makes its run, so that the
// fuzzer reaches every way at once, and the rest what the run does.
class SplitInput {
 public:
  SplitInput(const std::uint8_t* data, std::size_t size, std::size_t headBytes)
      : headBytes_(std::min(size, headBytes)),
        headData_(data, headBytes_),
        restData_(data + headBytes_, size - headBytes_) {}
  SplitInput(const SplitInput&) = delete;
  SplitInput& operator=(const SplitInput&) = delete;

 private:
  std::size_t headBytes_;
  FuzzedDataProvider headData_, restData_;

 public:
  Choices head{headData_};
  Choices rest{restData_};
};

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// One scratch folder for the life of the fuzzer process: the program folder, with its Backup
// folder, and the target file inside it. Removed when the process ends normally.
class Scratch {
 public:
  static Scratch& Get() {
    static Scratch scratch;
    return scratch;
  }
  [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }
  [[nodiscard]] std::filesystem::path Backups() const { return folder_ / "Backup"; }
  [[nodiscard]] std::string Target() const { return (folder_ / "target.bin").string(); }
  [[nodiscard]] std::filesystem::path Backup() const { return Backups() / "target.bin"; }

 private:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Broken("cannot make a scratch folder");
    folder_ = pattern;
    std::filesystem::create_directories(Backups());
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path folder_;
};

struct Message {
  Quarnel32::MessageIcon icon;
  std::string title;
  std::string text;
  bool operator==(const Message&) const = default;
};

class Recorder final : public Quarnel32::StatusSink, public Quarnel32::MessageSink {
 public:
  void SetStatus(const std::string& text) override { status = text; }
  void ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                   const std::string& text) override {
    messages.push_back({icon, title, text});
    statusAtMessages.push_back(status);
  }
  void Clear(const std::string& statusText) {
    status = statusText;
    messages.clear();
    statusAtMessages.clear();
  }

  std::string status;
  std::vector<Message> messages;
  std::vector<std::string> statusAtMessages;
};

inline Recorder& Recorded() {
  static Recorder recorder;
  return recorder;
}

// Every input starts from the state the program starts with, the scratch target loaded, no faults
// and a status line that says "Ready...". The log gets a memory budget of its own, which spares
// every run asking the system what memory it has; no pass over a small file comes near it.
inline void FreshStart() {
  Quarnel32::ResetState();
  Quarnel32::State().log.SetMemoryBudget(std::size_t{1} << 20);
  Quarnel32::State().programFolder = Scratch::Get().Folder().string();
  Quarnel32::MakeTarget(Scratch::Get().Target());
  Quarnel32::SetFileFaults(nullptr);
  Quarnel32::SetStatusSink(&Recorded());
  Quarnel32::SetMessageSink(&Recorded());
  Recorded().Clear("Ready...");
  std::error_code ignored;
  std::filesystem::create_directories(Scratch::Get().Backups(), ignored);
  std::filesystem::remove(Scratch::Get().Backup(), ignored);
}

}  // namespace fuzz
