#pragma once
// The desktop notice of a newer build: a tray message whose click opens the download page, or a
// log line where there is no tray (offscreen, no notification area).

#include <QString>

#include <functional>

class QWidget;

namespace yuf {

void ShowNewVersionNotice(QWidget* window, const QString& newest, const QString& downloadPage,
                          const std::function<void(const QString&)>& log);

} // namespace yuf
