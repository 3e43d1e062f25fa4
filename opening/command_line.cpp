#include "opening/command_line.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

#include <utility>

namespace opening {

void DescribeCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription("Corrupts a file in place, on purpose.");
  parser.addHelpOption();
  parser.addPositionalArgument("file", "The file to load as the target at start.", "[file]");
}

QString CommandLineTarget(const QCommandLineParser& parser) {
  const QStringList files = parser.positionalArguments();
  if (files.isEmpty() || files.first().isEmpty()) return {};
  return QDir::toNativeSeparators(QFileInfo(files.first()).absoluteFilePath());
}

void LoadCommandLineTarget(const QCommandLineParser& parser, QObject* context,
                           std::function<void(const std::string& path)> load) {
  const QString target = CommandLineTarget(parser);
  if (target.isEmpty()) return;
  QMetaObject::invokeMethod(
      context, [load = std::move(load), target] { load(target.toStdString()); },
      Qt::QueuedConnection);
}

}  // namespace opening
