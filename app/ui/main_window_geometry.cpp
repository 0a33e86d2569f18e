// The main window's place, size, divider positions and grid column widths: taken from the settings
// file when the window first shows, written back at close.
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSplitter>

#include "app/settings_file.h"
#include "app/ui/main_window.h"
#include "app/window_layout.h"
#include "capture/ui/protocol_panels.h"
#include "pd/ui/message_grid.h"

namespace tq {

namespace {

// Key for the message grid's column widths in the layout's Sizes map, the same map that holds each
// named splitter's sizes under its objectName.
constexpr const char* kGridName = "sgCommandList";

// The named splitters of the window; the grid's columns are kept under the grid's name.
QList<QSplitter*> NamedSplitters(const QWidget* window) {
    // Splitters without an objectName are left out because restoring matches stored sizes by name,
    // and an unnamed splitter has no key.
    QList<QSplitter*> named;
    for (QSplitter* splitter : window->findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty()) named << splitter;
    return named;
}

std::vector<int> ColumnWidths(const QHeaderView* header) {
    std::vector<int> widths;
    for (int i = 0; i < header->count(); ++i) widths.push_back(header->sectionSize(i));
    return widths;
}

// A frame counts as reachable if it overlaps any screen's available area, even by one pixel.
bool OnSomeScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame)) return true;
    return false;
}

}  // namespace

std::vector<std::string> TfmMain::LayoutNames() const {
    // These keys tell LoadWindowLayout which entries to read: the grid first, then the splitters
    // in findChildren order.
    std::vector<std::string> names = {kGridName};
    for (const QSplitter* splitter : NamedSplitters(this))
        names.push_back(splitter->objectName().toStdString());
    return names;
}

bool TfmMain::RestoreLayout() {
    const WindowLayout layout = LoadWindowLayout(options_.DataFolder / kSettingsFileName, LayoutNames());
    for (QSplitter* splitter : NamedSplitters(this)) {
        const auto sizes = layout.Sizes.find(splitter->objectName().toStdString());
        // Stored sizes are used only if their count equals the splitter's pane count. For example,
        // a stored [830, 430] is ignored for a three-pane splitter, which keeps the sizes it was
        // built with.
        if (sizes != layout.Sizes.end() && static_cast<int>(sizes->second.size()) == splitter->count())
            splitter->setSizes(QList<int>(sizes->second.begin(), sizes->second.end()));
    }
    if (const auto widths = layout.Sizes.find(kGridName); widths != layout.Sizes.end()) {
        QHeaderView* header = protocol_->Grid()->horizontalHeader();
        // The loop stops at the shorter of the header's columns and the stored widths. A zero or
        // negative stored width leaves its column at its current size.
        for (int i = 0; i < header->count() && i < static_cast<int>(widths->second.size()); ++i)
            if (widths->second[static_cast<size_t>(i)] > 0)
                header->resizeSection(i, widths->second[static_cast<size_t>(i)]);
    }
    // Reports to the caller whether the stored normal frame was applied.
    bool placed = false;
    if (layout.Normal) {
        const QRect frame(layout.Normal->X, layout.Normal->Y, layout.Normal->Width, layout.Normal->Height);
        // A screen that has gone since leaves the window centred as made.
        if (OnSomeScreen(frame)) {
            setGeometry(frame);
            placed = true;
        }
    }
    // Maximising comes after setGeometry, so the frame just set becomes the size to return to. It
    // is applied even when the frame was not placed.
    if (layout.Maximised) setWindowState(windowState() | Qt::WindowMaximized);
    return placed;
}

void TfmMain::SaveLayout() const {
    WindowLayout layout;
    // While maximised, geometry() is the maximised frame and normalGeometry() is the size to
    // restore; geometry() is used only when Qt reports normalGeometry() invalid.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    layout.Normal = WindowLayout::Rect{normal.x(), normal.y(), normal.width(), normal.height()};
    layout.Maximised = isMaximized();
    for (const QSplitter* splitter : NamedSplitters(this)) {
        const QList<int> sizes = splitter->sizes();
        layout.Sizes[splitter->objectName().toStdString()] = std::vector<int>(sizes.begin(), sizes.end());
    }
    layout.Sizes[kGridName] = ColumnWidths(protocol_->Grid()->horizontalHeader());
    SaveWindowLayout(options_.DataFolder / kSettingsFileName, layout);
}

}  // namespace tq
