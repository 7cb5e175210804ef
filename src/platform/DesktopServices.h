#pragma once

#include <QString>
#include <QUrl>

// Opening addresses and files the way the desktop does.
namespace DesktopServices {

void openURL(const QUrl& url);

// Whether the desktop has an application for the address: always for web addresses, otherwise when an
// installed application declares the scheme (x-scheme-handler/SCHEME).
bool canOpenURL(const QUrl& url);

} // namespace DesktopServices
