/*
 * Announces a newer build through one function that picks its channel at call time: the log
 * callback when no tray message can be shown, otherwise a tray icon parented to the window.
 */
#include "server/views/VersionNotice.h"

#include "shared/ui/Translate.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWidget>

namespace yuf {

void ShowNewVersionNotice(QWidget* window, const QString& newest, const QString& downloadPage,
                          const std::function<void(const QString&)>& log)
{
    const QString title = tx("New yufServer Available");
    const QString body = tx("yufServer version ") + newest + tx(" available");
    const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
    // A null window also goes to the log, because the tray path takes icon and parent from it.
    if (!window || offscreen || !QSystemTrayIcon::isSystemTrayAvailable()) {
        if (log)
            log(downloadPage.isEmpty() ? QStringLiteral("%1: %2").arg(title, body)
                                       : QStringLiteral("%1: %2 (%3)").arg(title, body, downloadPage));
        return;
    }
    auto* tray = new QSystemTrayIcon(window->windowIcon(), window);
    tray->setObjectName(QStringLiteral("yufServerNewVersionAvailable"));
    // The click comes after this function has returned, so the address is captured by copy.
    QObject::connect(tray, &QSystemTrayIcon::messageClicked, tray, [downloadPage] {
        if (!downloadPage.isEmpty())
            QDesktopServices::openUrl(QUrl(downloadPage));
    });
    tray->show();
    tray->showMessage(title, body);
}

} // namespace yuf
