#pragma once

#include <QString>
#include <QUrl>

// Opening addresses and files the way the desktop does.
namespace DesktopServices {

void openURL(const QUrl& url);

// Whether the desktop has an application for the address: always for web addresses, otherwise when an
// installed application declares the scheme (x-scheme-handler/SCHEME).
bool canOpenURL(const QUrl& url);

// Shows a file selected in the file manager, or opens the folder that holds it when no file manager
// offers that.
void reveal(const QString& path);

void openFolder(const QString& path);

// The login name of the user running the program.
QString currentUserName();

} // namespace DesktopServices
