/*
 * Asks a Yes/No question in a modal box titled with the application's display name; any answer
 * other than Yes, closing the box included, returns false.
 */
#include "maintenance/ui/skin_question.h"

#include <QApplication>
#include <QMessageBox>

namespace tq {

bool AskSkinQuestion(const std::string& text, QWidget* parent, QuestionDefault defaultAnswer) {
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(),
                    QString::fromStdString(text), QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(defaultAnswer == QuestionDefault::Yes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace tq
