#include "DesktopServices.h"

#include "DesktopEntries.h"

#include <QDesktopServices>

namespace DesktopServices {

void openURL(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

bool canOpenURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") return true;
    return !scheme.isEmpty() && DesktopEntries::installed().handles(QStringLiteral("x-scheme-handler/") + scheme);
}

} // namespace DesktopServices
