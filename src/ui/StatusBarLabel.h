#pragma once

#include <QIcon>
#include <QImage>
#include <QString>
#include <optional>

// The tray label: the program's icon and the number of listening ports, rendered once per count.
namespace StatusBarLabel {

// A template image (black on transparent, to be tinted by whoever shows it) at the largest scale of
// the screens attached now, or 2 without a screen; nothing when it cannot be rendered.
std::optional<QImage> statusImage(int count);

// "Tidewell, {count} listening port(s)".
QString statusAccessibilityText(int count);

// The "MenuBarIcon" artwork as a template (mask) icon.
QIcon menuBarIcon();

} // namespace StatusBarLabel
