#pragma once
// TfmView, the e-Marker window: the identity of a cable or device read with the field layout of
// PD 2.0 on one tab and of PD 3.0 on the other. A top-level window of its own (own task-bar entry),
// created hidden and shown again whenever an identity arrives. What the user changes in it is not
// used.
#include <QValidator>
#include <QWidget>

#include "pd/identity_view.h"

class QTabWidget;

namespace tq {

// Limits what the user types into an edit box, the way a maximum length does, without cutting a
// longer text the program puts in: typing may not make the text longer than the limit or than it
// already is.
class TypingLimitValidator : public QValidator {
    Q_OBJECT
public:
    TypingLimitValidator(int limit, QObject* parent);
    State validate(QString& input, int& position) const override;
    void SetCurrentLength(int length) { currentLength_ = length; }

private:
    int limit_;
    int currentLength_ = 0;
};

class TfmView : public QWidget {
    Q_OBJECT
public:
    explicit TfmView(QWidget* parent = nullptr);

    // The identity shown (IdHeaderVdo, CertStatVdo, ProductVdo, CableVdo, HasCableVdo).
    const TIdentityData& Identity() const { return identity_; }
    void SetIdentity(const TIdentityData& identity) { identity_ = identity; }

    // Fills every control from the identity held.
    void ShowIdentity();
    // Takes the identity, fills the controls and brings the window up (not modal).
    void ShowWithIdentity(const TIdentityData& identity);

private:
    void BuildTab(int tab);

    TIdentityData identity_;
    QTabWidget* pages_ = nullptr;
    bool placed_ = false;
};

}  // namespace tq
