#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <optional>

// The tray label: the number of listening ports on a badge that reads on any bar, light or dark.
namespace StatusBarLabel {

// The sizes a tray cell asks for; each pixmap is drawn for its own size, not scaled from another.
inline constexpr int traySizes[] = {16, 22, 24, 32, 48, 64};

// The badge's colour: mid-luminance, so light digits on it and it on any bar keep 3 : 1 or better.
inline const QColor badgeColor{0x2f, 0x6f, 0xdb};

// The count as the badge shows it: up to two digits, then "99+".
QString countText(int count);

// One square tray picture: the count on a filled rounded badge, or the mark alone while the count is not
// known (no pass has ended yet).
QImage trayImage(int side, std::optional<int> count);

// Every tray size of one count, drawn once per count for the life of the program.
QIcon trayIcon(std::optional<int> count);

// "Tidewell, {count} listening port(s)".
QString statusAccessibilityText(int count);

// The "MenuBarIcon" artwork as a template (mask) icon.
QIcon menuBarIcon();

} // namespace StatusBarLabel
