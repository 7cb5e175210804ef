#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class DesktopEntries;

// Opening addresses and files the way the desktop does.
namespace DesktopServices {

// Hands the address to xdg-open; `failed` hears why, in a sentence, when that ends in failure.
using OpenFailed = std::function<void(QString message)>;
void openURL(const QUrl& url, OpenFailed failed);

// What an xdg-open exit status means for the address, in a sentence.
QString xdgOpenFailure(int exitCode, const QString& address);

// Whether the desktop has an application for the address: one that the applications and association lists
// give its scheme (x-scheme-handler/SCHEME), or, for a web address, the browser xdg-open falls back to
// ($BROWSER or x-www-browser).
bool canOpenURL(const QUrl& url);
bool canOpenURL(const QUrl& url, const DesktopEntries& applications);

// Whether xdg-open's last resort for web addresses, x-www-browser, is on the PATH.
bool browserFallbackInstalled();

// Shows a file selected in the file manager, or opens the folder that holds it when no file manager
// offers that. Returns at once; the file manager answers later, and `openFolder` (by default the one
// below) is used only when it cannot show the file.
void reveal(const QString& path, std::function<void(const QString& folder)> openFolder = {});

void openFolder(const QString& path);

// The login name of the user running the program.
QString currentUserName();

} // namespace DesktopServices
