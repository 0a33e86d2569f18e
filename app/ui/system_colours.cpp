/*
 * Builds the colour boxes' system-colour table from a palette. Each slot is read from one colour
 * role and group of the palette and packed into a TColour, so the table follows whichever look the
 * palette comes from.
 */
#include "app/ui/system_colours.h"

namespace tq {

// Red goes into the low byte, green into the next and blue into the third; alpha is dropped. For
// example, QColor(0x10, 0x20, 0x30) becomes 0x302010.
TColour ToColour(const QColor& colour) {
    return (colour.blue() << 16) | (colour.green() << 8) | colour.red();
}

SystemColours SystemColoursOf(const QPalette& palette) {
    // Entries read from the Active group unless a group is passed, as the inactive-caption and
    // grey-text slots do.
    auto c = [&palette](QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
        return ToColour(palette.color(group, role));
    };
    // Value-initialised, so any slot not assigned below stays 0.
    SystemColours s{};
    s[kSysScrollBar] = c(QPalette::Button);
    s[kSysDesktop] = c(QPalette::Dark);
    s[kSysActiveCaption] = c(QPalette::Highlight);
    s[kSysInactiveCaption] = c(QPalette::Highlight, QPalette::Inactive);
    s[kSysMenu] = c(QPalette::Window);
    s[kSysWindow] = c(QPalette::Base);
    s[kSysWindowFrame] = c(QPalette::Shadow);
    s[kSysMenuText] = c(QPalette::WindowText);
    s[kSysWindowText] = c(QPalette::Text);
    s[kSysCaptionText] = c(QPalette::HighlightedText);
    s[kSysActiveBorder] = c(QPalette::Window);
    s[kSysInactiveBorder] = c(QPalette::Window);
    s[kSysAppWorkspace] = c(QPalette::Mid);
    s[kSysHighlight] = c(QPalette::Highlight);
    s[kSysHighlightText] = c(QPalette::HighlightedText);
    s[kSysButtonFace] = c(QPalette::Button);
    s[kSysButtonShadow] = c(QPalette::Dark);
    // Grey text is the Disabled group's text colour, not a role of its own.
    s[kSysGrayText] = c(QPalette::Text, QPalette::Disabled);
    s[kSysButtonText] = c(QPalette::ButtonText);
    s[kSysInactiveCaptionText] = c(QPalette::HighlightedText, QPalette::Inactive);
    s[kSysButtonHighlight] = c(QPalette::Light);
    s[kSys3dDarkShadow] = c(QPalette::Shadow);
    s[kSys3dLight] = c(QPalette::Midlight);
    s[kSysInfoText] = c(QPalette::ToolTipText);
    s[kSysInfoBackground] = c(QPalette::ToolTipBase);
    s[25] = c(QPalette::Window);  // not used by the scheme
    s[kSysHotLight] = c(QPalette::Link);
    s[kSysGradientActiveCaption] = c(QPalette::Highlight);
    s[kSysGradientInactiveCaption] = c(QPalette::Highlight, QPalette::Inactive);
    s[kSysMenuHighlight] = c(QPalette::Highlight);
    s[kSysMenuBar] = c(QPalette::Window);
    return s;
}

}  // namespace tq
