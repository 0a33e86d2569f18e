#pragma once
// The About window TfmAbout: it rolls open in steps of 30 pixels every 10 ms when shown and rolls
// shut the same way when closed; four rectangles of its picture are links (hand cursor over them).
#include <QDialog>
#include <QImage>
#include <QTimer>

#include <array>
#include <optional>
#include <string>

class QLabel;

namespace tq {

// The four link rectangles of the About picture, in picture coordinates (inclusive), in the order
// they are tested: mail, web site, chat, shop. The hand cursor starts one row lower on the web link.
struct AboutLinkArea {
    int Left, Right, ClickTop, CursorTop, Bottom;
};
inline constexpr std::array<AboutLinkArea, 4> kAboutLinkAreas = {{
    {142, 341, 232, 232, 262},
    {142, 370, 318, 319, 345},
    {142, 255, 200, 200, 230},
    {142, 260, 288, 288, 317},
}};
// Index into the settings' link targets (mail, web, chat, shop) for a click or a hover; nothing
// outside the rectangles.
std::optional<int> AboutLinkAt(int x, int y, bool forCursor);

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    static constexpr int kStep = 30;
    static constexpr int kPictureWidth = 489;
    static constexpr int kPictureHeight = 458;

    // An empty picture is replaced by a plain card of the same size. Empty link targets open nothing.
    TfmAbout(const QImage& picture, std::array<std::string, 4> links, QWidget* parent = nullptr);

    bool IsOpen() const { return open_; }
    int FullHeight() const { return fullHeight_; }
    // Opens the link's target (nothing for an empty one); the desktop opens it.
    void OpenLink(int index);
    // The card shown when the program carries no About picture.
    static QImage PlainCard();

signals:
    void LinkOpened(const QString& target);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc, like the close button, rolls the window shut first
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Timer1Timer();
    // FormCloseQuery: while open, refuse and start rolling shut.
    bool MayClose();

    std::array<std::string, 4> links_;
    QLabel* Image1_;
    QTimer Timer1_;
    int fullHeight_ = kPictureHeight;
    bool open_ = false;
};

}  // namespace tq
