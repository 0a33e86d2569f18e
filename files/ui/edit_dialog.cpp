/*
 * Builds a small fixed-size modal dialog with one labelled name box and OK and Cancel buttons. The
 * caller fills Edit1, runs exec, and reads Edit1 back when the dialog is accepted.
 */
#include "files/ui/edit_dialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace tq {

TfmEdit::TfmEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmEdit"));
    setWindowTitle(QStringLiteral("Edit"));
    auto* lbName = new QLabel(QStringLiteral("Name:"), this);
    lbName->setObjectName(QStringLiteral("lbName"));
    Edit1_ = new QLineEdit(this);
    Edit1_->setObjectName(QStringLiteral("Edit1"));
    Edit1_->setMinimumWidth(240);
    lbName->setBuddy(Edit1_);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    // Because OK is the default button, pressing Enter in the edit box accepts the dialog.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancal"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lbName, 0, 0);
    grid->addWidget(Edit1_, 0, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);  // a fixed-size dialog
}

void TfmEdit::showEvent(QShowEvent* event) {
    // Centred on the screen, not over the window that opened it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The whole current name is selected and focused, so typing replaces it straight away.
    Edit1_->selectAll();
    Edit1_->setFocus();
    QDialog::showEvent(event);
}

}  // namespace tq
