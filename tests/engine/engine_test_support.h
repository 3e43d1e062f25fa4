#pragma once
// Shared by the engine tests: a fresh process state over a temporary program folder and target
// file, with the status line and message boxes recorded.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/outlets.h"
#include "engine/quarnel32.h"
#include "engine/run_settings.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

struct Message {
  Quarnel32::MessageIcon icon;
  std::string title;
  std::string text;
};

class Recorders final : public Quarnel32::StatusSink, public Quarnel32::MessageSink {
 public:
  Recorders() {
    Quarnel32::SetStatusSink(this);
    Quarnel32::SetMessageSink(this);
  }
  ~Recorders() override {
    Quarnel32::SetStatusSink(nullptr);
    Quarnel32::SetMessageSink(nullptr);
  }
  void SetStatus(const std::string& text) override {
    status = text;
    ++statusCalls;
  }
  void ShowMessage(Quarnel32::MessageIcon icon, const std::string& title,
                   const std::string& text) override {
    messages.push_back({icon, title, text});
    statusWhenMessageShown.push_back(status);
  }

  std::string status;
  std::size_t statusCalls = 0;
  std::vector<Message> messages;
  std::vector<std::string> statusWhenMessageShown;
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

// A number from the environment variable `name` when it is set (to try other random cases than a
// test's own, or more of them), else `fixed`.
inline std::uint32_t FromEnvironmentOr(const char* name, std::uint32_t fixed) {
  const char* text = std::getenv(name);
  return text ? static_cast<std::uint32_t>(std::stoul(text)) : fixed;
}

// A new, empty folder under the system's temporary folder, named prefix and random letters.
inline std::filesystem::path MakeTemporaryFolder(const std::string& prefix) {
  static std::mt19937_64 names(std::random_device{}());
  for (;;) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(names()));
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / (prefix + suffix);
    std::error_code ec;
    if (std::filesystem::create_directory(folder, ec)) return folder;
    if (ec && ec != std::errc::file_exists)
      throw std::filesystem::filesystem_error("mkdir", folder, ec);
  }
}

// A fresh process state whose program folder (with a Backup folder) and target file live in a
// new temporary folder.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Quarnel32::ResetState();
    folder_ = MakeTemporaryFolder("quarnel-test-");
    std::filesystem::create_directories(folder_ / "Backup");
    Quarnel32::State().programFolder = folder_.string();
    Quarnel32::State().targetPath = (folder_ / "target.bin").string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void SetTarget(const Bytes& bytes) { WriteFile(Quarnel32::State().targetPath, bytes); }
  [[nodiscard]] Bytes Target() const { return ReadFile(Quarnel32::State().targetPath); }
  [[nodiscard]] std::filesystem::path Folder() const { return folder_; }
  [[nodiscard]] std::string LogText() const { return Quarnel32::State().log.Text(); }

  Quarnel32::RunInputs Inputs() { return Quarnel32::RunInputs{settings, slope, predefined}; }

 public:  // cases given as tables set these directly
  Quarnel32::RunSettings settings;
  Quarnel32::SlopeSettingsHolder slope;
  Quarnel32::PredefinedListHolder predefined;
  Recorders recorders;

 private:
  std::filesystem::path folder_;
};

}  // namespace testing_support
