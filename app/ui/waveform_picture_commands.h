#pragma once
// The band menu's picture commands: "复制图像" puts the visible waveform on the clipboard as a
// picture; the two save items write it as BMP or JPEG (PNG offered too) through a save dialog.
class QString;
class QWidget;

namespace tq {

// Enables and wires the items N27, N28 and N29 of the waveform's band menu; `paintBox` is the
// waveform paint box pbWaveform whose visible picture they take.
void InstallWaveformPictureCommands(QWidget* paintBox);

// Writes the paint box's picture to the file, its format from the name's suffix (BMP, JPEG, PNG).
bool SaveWaveformPicture(QWidget* paintBox, const QString& path);

}  // namespace tq
