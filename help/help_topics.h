#pragma once
// The fixed help topics and their texts, in the order the help window lists them.

#include <QString>

#include <span>

struct HelpTopic {
  const char* name;
  QString text;
};

[[nodiscard]] std::span<const HelpTopic> HelpTopics();
