#include "help/help_topics.h"

#include <array>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The doubled CR LF ends the first paragraph and leaves one empty line before the second.
QString StartingOffsetText() {
  const QString first = QStringLiteral(
      "This is the offset that the corruption will start at.  The value can not be 0 or the "
      "program will glitch. Reading a file starts at position 1, not at position 0.");
  const QString second = QStringLiteral(
      "(Note:  If your used to viewing your file from hte offset 0, then add 1 to the offset.)");
  return first + kCrLf + kCrLf + second;
}

}  // namespace

std::span<const HelpTopic> HelpTopics() {
  static const std::array<HelpTopic, 9> topics{{
      {"Ending Offset",
       QStringLiteral("This is the offset that the corruption will end at.  If this value is "
                      "higher than the size of the file, then the program will glitch.")},
      {"Erode as Byte",
       QStringLiteral("Does the entire process using bytes.  Bytes store numerical values using 0 "
                      "through 255, and can be stored in a single hex offset.")},
      {"Erode as Long",
       QStringLiteral("Does the entire process using Longs or Integers.  Using this method you "
                      "can edit numbers using 0 though 65,535, and are stored in two hex offsets.  "
                      "For best results in this method, don't use a power lower than 2.")},
      {"Log Quarnel Process",
       QStringLiteral("Enabling this option logs the quarnel process.  Good to use when you "
                      "enable the specific overwrite option, so you know what offsets have been "
                      "written.")},
      {"Power",
       QStringLiteral("The Power value (in hex) is what determines the 'power' of the "
                      "corruption.  1 corrupts every byte, 1000 does every KB, 600 ever 600 "
                      "bytes, etc.")},
      {"Random", QStringLiteral(
                     "If the Random checkbox is checked, it will generate a random value from 0 "
                     "to 255 everytime it hits a newbyte.  This can be useful if used correctly.")},
      {"Replacement Value",
       QStringLiteral("This is the value, ranging from 0 to 255, that will be put into every byte "
                      "the is corrupted.  Be sure to use a value that you know is friendly, or "
                      "won't completely bug out the file.")},
      {"Specific Replacement",
       QStringLiteral("The Specific Replacement seeks out a specific value in the corruption "
                      "process and replaces it with the specified value.  For example, if you set "
                      "the Specific Value option to 100, during the corruption process, only "
                      "offsets with the value of 100 will be corrupted to the value you "
                      "specify.")},
      {"Starting Offset", StartingOffsetText()},
  }};
  return topics;
}
