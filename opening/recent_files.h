#pragma once
// The targets loaded last, most recent first, remembered between runs.

#include <QString>
#include <QStringList>

namespace opening {

inline constexpr int kMaxRecentFiles = 10;

[[nodiscard]] QStringList RecentFiles();

// Puts path first, once: an earlier entry for the same file goes. The oldest beyond the most
// kept go too.
void AddRecentFile(const QString& path);

}  // namespace opening
