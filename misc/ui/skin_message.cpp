/*
 * Shows a modal information box titled with the application's display name. Without a parent it
 * sits over the active window.
 */
#include "misc/ui/skin_message.h"

#include <QApplication>
#include <QMessageBox>

namespace tq {

void ShowSkinMessage(const std::string& text, QWidget* parent) {
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    box.exec();
}

}  // namespace tq
