/*
 * Shows one packet's full decode as a three-column tree widget and keeps the pane usable from
 * packet to packet. ShowPacket decodes the packet against the capture analysis and refills the
 * widget from the TPdField tree. RestoreChildren then opens or closes each node, using the user's
 * recorded choice by name path or else a default, and FitColumns caps the first two column widths.
 * Filling_ and Fitting_ mark the view's own changes, so the expand, collapse and resize signals
 * record only what the user does. The copy action writes PdDecodeText of the decode kept in
 * Shown_.
 */
#include "pd/ui/full_decode_view.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>

#include "misc/text.h"

namespace tq {

namespace {

// Returns the text of the language the program was built for.
QString Picked(std::string_view simplified, std::string_view traditional, std::string_view english) {
    return QString::fromStdString(PickText(simplified, traditional, english));
}

// Each line also as a tooltip, for when the pane is too narrow for the meaning column.
void AddItems(QTreeWidgetItem* parent, const std::vector<TPdField>& fields) {
    for (const TPdField& field : fields) {
        auto* item = new QTreeWidgetItem(
            parent, {QString::fromStdString(field.Name), QString::fromStdString(field.Value),
                     QString::fromStdString(field.Text)});
        QString line = item->text(0) + QStringLiteral(" = ") + item->text(1);
        // A field named A with value 1 and meaning On gives "A = 1  (On)"; a field with no meaning
        // gives just "A = 1".
        if (!field.Text.empty()) line += QStringLiteral("  (") + item->text(2) + ')';
        for (int column = 0; column < 3; ++column) item->setToolTip(column, line);
        // Recursion follows the field tree, so the item tree has the same shape and depth.
        AddItems(item, field.Children);
    }
}

}  // namespace

QString FullDecodeCaption() {
    return Picked("详细解析", "詳細解析", "Full decode");
}

QString AnalysisTreeCaption() {
    return Picked("分析树", "分析樹", "Analysis tree");
}

FullDecodeView::FullDecodeView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("tvFullDecode"));
    setColumnCount(3);
    setHeaderLabels(
        {Picked("名称", "名稱", "Name"), Picked("值", "值", "Value"), Picked("含义", "含義", "Meaning")});
    // Interactive lets the user drag the columns, and each drag arrives as sectionResized.
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideRight);
    connect(header(), &QHeaderView::sectionResized, this, [this](int column) {
        // Only columns 0 and 1 count as user sizing; the last column stretches with the pane.
        // Resizes made by FitColumns itself are excluded through Fitting_.
        if (!Fitting_ && column < 2) UserSized_ = true;
    });
    setSelectionMode(QAbstractItemView::SingleSelection);

    Menu_ = new QMenu(this);
    QAction* copy = Menu_->addAction(Picked("复制为文本", "複製為文本", "Copy as text"));
    copy->setObjectName(QStringLiteral("actFullDecodeCopy"));
    // Adding the action to the widget makes Ctrl+C work without the menu open; WidgetShortcut
    // limits it to when this tree has focus.
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    addAction(copy);
    connect(copy, &QAction::triggered, this, &FullDecodeView::CopyAsText);
    const auto remember = [this](QTreeWidgetItem* item, bool expanded) {
        // During a refill, setExpanded emits these signals, and without the Filling_ guard the
        // defaults would be stored as user choices.
        if (!Filling_) ExpandedByPath_.insert(PathOf(item), expanded);
    };
    connect(this, &QTreeWidget::itemExpanded, this,
            [remember](QTreeWidgetItem* item) { remember(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [remember](QTreeWidgetItem* item) { remember(item, false); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Menu_->popup(viewport()->mapToGlobal(at)); });
}

void FullDecodeView::ShowPacket(std::span<const TPdPacket> packets, int index) {
    // The analysis covers the whole capture up to the last packet's end tick; an empty span uses
    // tick 0.
    ShowPacket(packets, AnalyseCapture(packets, packets.empty() ? 0 : packets.back().EndTick), index);
}

void FullDecodeView::ShowPacket(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis,
                                int index) {
    // An out-of-range index gives an empty decode, so the pane is cleared.
    Shown_ = index >= 0 && size_t(index) < packets.size() ? DecodePacketAt(packets, analysis, size_t(index))
                                                          : TPdDecode{};
    Filling_ = true;
    // Repaints are held off while every item is rebuilt and expanded.
    setUpdatesEnabled(false);
    clear();
    AddItems(invisibleRootItem(), Shown_.Fields);
    // This runs after all items exist, because the defaults depend on counting children and
    // grandchildren.
    RestoreChildren(invisibleRootItem(), {});
    FitColumns();
    setUpdatesEnabled(true);
    Filling_ = false;
}

// The name and value columns take what their texts need, but never so much that a narrow pane loses
// the value or the meaning: a clipped text ends in "…" and its whole line is the tooltip. Once the
// user drags a column, the widths are theirs.
void FullDecodeView::FitColumns() {
    if (UserSized_) return;
    Fitting_ = true;
    const int width = viewport()->width();
    // For an 800-pixel viewport, the name column is capped at 360 and the value column at 240.
    const int most[2] = {width * 45 / 100, width * 30 / 100};
    for (int column = 0; column < 2; ++column) {
        resizeColumnToContents(column);
        // The column first takes its contents' width and is then cut down to its cap.
        if (columnWidth(column) > most[column]) setColumnWidth(column, most[column]);
    }
    Fitting_ = false;
}

void FullDecodeView::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    // The widths are refitted on every resize until the user has dragged a column.
    FitColumns();
}

QString FullDecodeView::PathOf(const QTreeWidgetItem* item) {
    QString path = item->text(0);
    // The path has the same form as the keys RestoreChildren builds, for example "A/B/C". Items
    // with the same names along the same path share one stored choice.
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent()) path = up->text(0) + '/' + path;
    return path;
}

namespace {

// Object nodes in a list of four or more (power objects, VDOs) start closed, so the list reads as one
// summary line per object.
constexpr int kListLength = 4;

int NodesWithChildren(const QTreeWidgetItem* parent) {
    int count = 0;
    // Counts only the children that have children of their own.
    for (int i = 0; i < parent->childCount(); ++i) count += parent->child(i)->childCount() > 0 ? 1 : 0;
    return count;
}

}  // namespace

void FullDecodeView::RestoreChildren(QTreeWidgetItem* parent, const QString& parentPath) {
    // For example, five power objects that each have field children make this a list, so each
    // object starts closed.
    const bool inList = NodesWithChildren(parent) >= kListLength;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* item = parent->child(i);
        if (item->childCount() == 0) continue;
        const QString path = parentPath.isEmpty() ? item->text(0) : parentPath + '/' + item->text(0);
        // The headers' fields are the same for most packets: closed until opened.
        const bool header = path == QLatin1String("Header") || path == QLatin1String("Extended Header");
        // Only object nodes whose children are all leaves start closed; a node with deeper
        // structure stays open.
        const bool inListOfObjects = inList && NodesWithChildren(item) == 0;
        // A choice the user stored for this path wins over the default.
        item->setExpanded(ExpandedByPath_.value(path, !header && !inListOfObjects));
        RestoreChildren(item, path);
    }
}

QString FullDecodeView::CopyText() const {
    return QString::fromStdString(PdDecodeText(Shown_));
}

void FullDecodeView::CopyAsText() {
    QGuiApplication::clipboard()->setText(CopyText());
}

}  // namespace tq
