#pragma once
// The program's command line: "quarnel [FILE]" loads FILE at start.

#include <QString>

#include <functional>
#include <string>

class QCommandLineParser;
class QObject;

namespace opening {

// The arguments the program takes, and --help.
void DescribeCommandLine(QCommandLineParser& parser);

// The file the parsed command line names, as an absolute path in the system's form; empty when it
// names none. Only the first file named is taken.
[[nodiscard]] QString CommandLineTarget(const QCommandLineParser& parser);

// Hands that file to load once the event loop runs, so that a refusal's box opens over the
// window that is up by then; nothing when the command line names none. Dropped if context goes.
void LoadCommandLineTarget(const QCommandLineParser& parser, QObject* context,
                           std::function<void(const std::string& path)> load);

}  // namespace opening
