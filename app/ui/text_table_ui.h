#pragma once
// The text table applied to a window's controls, found by objectName (keys "fmMain_" + name), and
// the developer's reverse: every Chinese control text of a window as table lines.
#include <QString>
#include <QStringList>

#include "app/language.h"

class QApplication;
class QWidget;

namespace tq {

// Keys: "fmMain_" + objectName for a caption, + "_S" + i for item i of a combo box or radio group,
// + "_Hint" for a button's hint where it is not its caption; a tab's caption under its page's name.
// Sets the texts the table names (an empty or missing value changes nothing) and the table's font
// (FontName, "宋体" when missing) on the text controls that have no font of their own.
void ApplyTextTable(QWidget* form, const TextTable& table);

struct ControlTexts {
    QStringList TableLines;  // key=value, sorted
    QStringList CodeLines;   // the program line that would set each text from a table, sorted
};
// Texts containing a non-ASCII character, keyed as ApplyTextTable looks them up.
ControlTexts CollectControlTexts(QWidget* form);
// Writes both lists into the folder as b3.txt and b4.txt (UTF-8). False when a file cannot be written.
bool DumpControlTexts(QWidget* form, const QString& folder);

// Loads Qt's own translation for the build's language, so that standard dialogs and buttons speak
// it. False when the system has none.
bool InstallQtTranslation(QApplication& app, int language);

}  // namespace tq
