#pragma once
// The "详细解析" pane beside the analysis tree: the selected packet's full decode as a tree of
// name, value and meaning, with "copy as text" in its context menu. Nodes open except the headers and
// the objects of long lists; a node the user opens or closes stays so for the next packet (nodes are
// known by their path of names).
#include <QHash>
#include <QString>
#include <QTreeWidget>

#include <span>

#include "pd/decode_lists.h"
#include "pd/pd_full_decode.h"

class QMenu;

namespace tq {

// The captions of the pane's tab and of the analysis tree's tab beside it, in the built language.
QString FullDecodeCaption();
QString AnalysisTreeCaption();

class FullDecodeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit FullDecodeView(QWidget* parent = nullptr);

    // Shows the decode of packets[index] (read with the packets before it); empties the pane when
    // index is out of range.
    void ShowPacket(std::span<const TPdPacket> packets, int index);
    // analysis: the capture's analysis of packets (the offer a request is read against).
    void ShowPacket(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis, int index);
    // The decode shown, as the text "copy as text" puts on the clipboard.
    QString CopyText() const;
    void CopyAsText();

private:
    void RestoreChildren(QTreeWidgetItem* parent, const QString& parentPath);
    static QString PathOf(const QTreeWidgetItem* item);

    void FitColumns();
    void resizeEvent(QResizeEvent* event) override;

    TPdDecode Shown_;
    QHash<QString, bool> ExpandedByPath_;  // what the user chose, by path of names
    bool Filling_ = false;
    bool Fitting_ = false;
    bool UserSized_ = false;
    QMenu* Menu_ = nullptr;
};

}  // namespace tq
