#pragma once
// Answers the modal boxes and dialogs a test's actions bring up: while alive, it looks every few
// milliseconds for the active modal widget, records a message box's text and presses the chosen
// button, or hands any other dialog to a callback.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tq::testing {

class ModalAnswerer {
public:
    explicit ModalAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok,
                           std::function<void(QDialog*)> dialog = {})
        : answer_(answer), dialog_(std::move(dialog)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start();
    }

    QStringList Texts;  // the message boxes' texts, in order
    int Dialogs = 0;    // other dialogs handed to the callback
    // Called with each message box before it is answered (a test keeps a picture of it).
    std::function<void(QMessageBox*)> Seen;

private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Texts << box->text();
            if (Seen) Seen(box);
            // The box reports the button that was clicked, so the button is clicked.
            if (QAbstractButton* button = box->button(answer_)) {
                button->click();
            } else {
                box->done(answer_);
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            ++Dialogs;
            if (dialog_) {
                dialog_(dialog);
            } else {
                dialog->reject();
            }
        }
    }

    QMessageBox::StandardButton answer_;
    std::function<void(QDialog*)> dialog_;
    QTimer timer_;
};

}  // namespace tq::testing
