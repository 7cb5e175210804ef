#include "Theme.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QStyleHints>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Theme {
namespace {
std::optional<bool> chosenAppearance;

// The palette as designed, before its text colours are made to read on everything they are drawn on.
const Palette& ownPalette(bool dark) {
    static const Palette light{QColor(0xEC, 0xEC, 0xEC),
                               QColor(0x1D, 0x1D, 0x1F),
                               QColor(0x6E, 0x6E, 0x73),
                               QColor(0x00, 0x7A, 0xFF),
                               QColor(0, 0, 0, 40),
                               QColor(0, 0, 0, 18),
                               QColor(255, 255, 255, 150),
                               QColor(255, 255, 255, 200),
                               QColor(0, 0, 0, 20),
                               namedColor(NamedColor::red, false),
                               namedColor(NamedColor::green, false),
                               namedColor(NamedColor::orange, false),
                               namedColor(NamedColor::blue, false)};
    static const Palette darkPalette{QColor(0x2A, 0x2A, 0x2C),
                                     QColor(0xF5, 0xF5, 0xF7),
                                     QColor(0x98, 0x98, 0x9D),
                                     QColor(0x0A, 0x84, 0xFF),
                                     QColor(255, 255, 255, 40),
                                     QColor(255, 255, 255, 20),
                                     QColor(255, 255, 255, 30),
                                     QColor(255, 255, 255, 60),
                                     QColor(255, 255, 255, 24),
                                     namedColor(NamedColor::red, true),
                                     namedColor(NamedColor::green, true),
                                     namedColor(NamedColor::orange, true),
                                     namedColor(NamedColor::blue, true)};
    return dark ? darkPalette : light;
}

// On a high-contrast desktop its own colours, for the panel, its text (no greys) and the selection.
Palette desktopPalette(bool dark) {
    const QPalette desktop = QGuiApplication::palette();
    Palette p = ownPalette(dark);
    p.windowBackground = desktop.color(QPalette::Window);
    p.primaryText = p.secondaryText = desktop.color(QPalette::WindowText);
    p.accent = desktop.color(QPalette::Highlight);
    return p;
}

Palette designed(bool dark) {
    return highContrast() ? desktopPalette(dark) : ownPalette(dark);
}
} // namespace

QColor over(const QColor& top, const QColor& bottom) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

qreal contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const qreal la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QColor& color, const QList<QColor>& backgrounds, qreal minimum) {
    auto worst = [&](const QColor& c) {
        qreal least = std::numeric_limits<qreal>::max();
        for (const QColor& background : backgrounds)
            least = std::min(least, contrast(c, background));
        return least;
    };
    // Away from the backgrounds: darker on light ones, lighter on dark ones, hue and saturation kept.
    qreal lightness = 0;
    for (const QColor& background : backgrounds)
        lightness += background.lightnessF() / qreal(backgrounds.size());
    const qreal step = lightness > 0.5 ? -0.01 : 0.01;
    QColor result = color;
    for (int i = 0; i < 100 && worst(result) < minimum; ++i) {
        const qreal next = std::clamp(result.lightnessF() + step, 0.0, 1.0);
        result = QColor::fromHslF(result.hslHueF(), result.hslSaturationF(), float(next), result.alphaF());
    }
    return result;
}

QColor selectionFill(bool dark) {
    QColor fill = designed(dark).accent;
    fill.setAlphaF(0.18);
    return fill;
}

QColor hoverFill(bool dark) {
    QColor fill = designed(dark).primaryText;
    fill.setAlphaF(0.05);
    return fill;
}

QList<QColor> rowBackgrounds(bool dark) {
    const QColor window = designed(dark).windowBackground;
    return {window, over(selectionFill(dark), window), over(hoverFill(dark), window)};
}

const Palette& palette(bool dark) {
    // Every text colour reads at 4.5 : 1 or better on the panel, on a selected row and on the count
    // badge's fill.
    auto made = [](bool forDark) {
        Palette p = designed(forDark);
        QList<QColor> backgrounds = rowBackgrounds(forDark);
        backgrounds << over(p.quaternaryFill, p.windowBackground) << over(p.glassFill, p.windowBackground);
        for (QColor* text : {&p.secondaryText, &p.red, &p.green, &p.orange, &p.blue})
            *text = readable(*text, backgrounds);
        return p;
    };
    if (highContrast()) {
        // Made again whenever the desktop's scheme changes.
        static qint64 madeFor = 0;
        static Palette light, darkPalette;
        if (const qint64 key = QGuiApplication::palette().cacheKey(); key != madeFor) {
            madeFor = key;
            light = made(false);
            darkPalette = made(true);
        }
        return dark ? darkPalette : light;
    }
    static const Palette light = made(false), darkPalette = made(true);
    return dark ? darkPalette : light;
}

bool highContrast() {
    // A snapshot that chose its appearance draws the panel's own look, whatever the desktop's.
    if (chosenAppearance) return false;
    // No toolkit call says so on Qt 6.4; what such a scheme is made of does. Black on white and white on
    // black, at 19.5 : 1 or more, which no usual scheme reaches (Breeze and Adwaita near 12 to 16, Qt's
    // own 18). And any text at 7 : 1 (the strictest level of the contrast guidelines) on black or on a
    // strongly coloured ground: yellow or green on black, white on blue. The usual dark schemes draw on
    // greys and slate blues, neither black nor saturated, and those with a coloured ground (Solarized)
    // stay far below 7 : 1. Judged once per desktop palette: every row's paint asks.
    static qint64 judgedFor = 0;
    static bool judged = false;
    const QPalette desktop = QGuiApplication::palette();
    if (desktop.cacheKey() != judgedFor) {
        judgedFor = desktop.cacheKey();
        const QColor window = desktop.color(QPalette::Window);
        const qreal ratio = contrast(desktop.color(QPalette::WindowText), window);
        const bool black = window.lightnessF() <= 0.05;
        const bool coloured = window.hslSaturationF() >= 0.5 && window.lightnessF() <= 0.85;
        judged = ratio >= 19.5 || (ratio >= 7 && (black || coloured));
    }
    return judged;
}

bool isDark() {
    if (chosenAppearance) return *chosenAppearance;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    return window.lightness() < 128;
}

void setAppearance(std::optional<bool> dark) {
    chosenAppearance = dark;
}

QPalette widgetPalette() {
    const Palette& p = current();
    QPalette palette = QGuiApplication::palette();
    const bool dark = isDark();
    palette.setColor(QPalette::Window, p.windowBackground);
    palette.setColor(QPalette::WindowText, p.primaryText);
    palette.setColor(QPalette::Base, dark ? QColor(0x1E, 0x1E, 0x20) : QColor(Qt::white));
    palette.setColor(QPalette::AlternateBase, p.windowBackground);
    palette.setColor(QPalette::Text, p.primaryText);
    palette.setColor(QPalette::PlaceholderText, p.secondaryText);
    palette.setColor(QPalette::Button, p.windowBackground);
    palette.setColor(QPalette::ButtonText, p.primaryText);
    palette.setColor(QPalette::Highlight, p.accent);
    palette.setColor(QPalette::ToolTipBase, p.windowBackground);
    palette.setColor(QPalette::ToolTipText, p.primaryText);
    return palette;
}

QColor namedColor(NamedColor color, bool dark) {
    // Light and dark variants of the usual system palette, so chips stay legible on both backgrounds.
    struct Pair {
        QRgb light, dark;
    };
    static constexpr Pair pairs[] = {
        {0x007AFF, 0x0A84FF}, // blue
        {0x34C759, 0x30D158}, // green
        {0xFF9500, 0xFF9F0A}, // orange
        {0xAF52DE, 0xBF5AF2}, // purple
        {0x5856D6, 0x5E5CE6}, // indigo
        {0x30B0C7, 0x40C8E0}, // teal
        {0xFF3B30, 0xFF453A}, // red
        {0x00C7BE, 0x63E6E2}, // mint
        {0xD4A200, 0xFFD60A}, // yellow, darkened on light backgrounds to stay readable
        {0x32ADE6, 0x64D2FF}, // cyan
        {0xFF2D55, 0xFF375F}, // pink
        {0xA2845E, 0xAC8E68}, // brown
        {0x8E8E93, 0x98989D}, // gray
    };
    const Pair& pair = pairs[int(color)];
    return QColor::fromRgb(dark ? pair.dark : pair.light);
}

QLabel* plainLabel(const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color) {
    // Through the palette, not a style sheet: each row has several such labels, and a style sheet puts
    // every widget that has one through the style-sheet engine as it is made and drawn.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QColor tint(ServiceKind kind) {
    return namedColor(ServiceKinds::tint(kind), isDark());
}

namespace {
int designedPixelSize(TextStyle style) {
    switch (style) {
    case TextStyle::title3:
        return 15;
    case TextStyle::headline:
    case TextStyle::body:
        return 13;
    case TextStyle::caption:
        return 11;
    case TextStyle::caption2:
        return 10;
    }
    return 13;
}

int pixelSize(TextStyle style) {
    return qRound(designedPixelSize(style) * textScale());
}
} // namespace

qreal textScale() {
    // Drawn for the usual 10 to 11 pt desktop font; a desktop set to a larger one for reading grows every
    // text with it, never below the design.
    const QFont general = QGuiApplication::font();
    const qreal points = general.pointSizeF() > 0 ? general.pointSizeF() : general.pixelSize() * 0.75;
    return std::max(1.0, points / 11.0);
}

QFont monospacedFont(TextStyle style, QFont::Weight weight) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(pixelSize(style));
    f.setWeight(weight);
    return f;
}

QFont font(TextStyle style, QFont::Weight weight) {
    QFont f = QGuiApplication::font();
    f.setPixelSize(pixelSize(style));
    if (style == TextStyle::headline && weight == QFont::Normal) weight = QFont::DemiBold;
    f.setWeight(weight);
    return f;
}

template <typename Image> void paintShape(Image& image, const QColor& color) {
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
}

QPixmap tinted(const QIcon& icon, QSize size, const QColor& color, qreal devicePixelRatio) {
    // Rows share their symbols: drawn once in each colour and size, not once a row (a panel of a dozen
    // rows drew the same few SVGs thirty times).
    const QString key = QStringLiteral("tidewell-tinted-%1-%2x%3-%4-%5")
                            .arg(icon.cacheKey())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba())
                            .arg(devicePixelRatio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;
    pixmap = icon.pixmap(size, devicePixelRatio);
    if (!pixmap.isNull() && icon.isMask()) paintShape(pixmap, color);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QImage tinted(QImage templateImage, const QColor& color) {
    paintShape(templateImage, color);
    return templateImage;
}

double rowSpring(double progress) {
    // Damped harmonic motion from 0 to 1: natural frequency 2π / response, damping ratio 0.85.
    constexpr double response = 0.5, damping = 0.85;
    const double omega = 2 * M_PI / response;
    const double dampedOmega = omega * std::sqrt(1 - damping * damping);
    const double t = progress * springDurationMs / 1000.0;
    if (progress >= 1) return 1;
    const double decay = std::exp(-damping * omega * t);
    return 1 -
           decay * (std::cos(dampedOmega * t) + damping * omega / dampedOmega * std::sin(dampedOmega * t));
}

QEasingCurve rowSpringCurve() {
    QEasingCurve curve;
    curve.setCustomType(rowSpring);
    return curve;
}

} // namespace Theme
