#pragma once
// TfmEdit, the rename dialog of the favourites: "Name:" and one edit box, OK and Cancel. It holds
// no logic of its own.
#include <QDialog>

class QLineEdit;

namespace tq {

class TfmEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfmEdit(QWidget* parent = nullptr);
    QLineEdit* Edit1() const { return Edit1_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* Edit1_ = nullptr;
};

}  // namespace tq
