#pragma once
// A colour box of the settings page: shows its colour and name, and offers the sixteen basic
// colours, the system colours (kept as system colours, so they follow the look) and any other
// colour through the colour dialog.
#include <QToolButton>

#include <vector>

#include "app/settings_file.h"
#include "misc/tri_text.h"

namespace tq {

// The colour names and menu texts, for the test that every one has its three languages.
std::vector<TriText> ColourBoxTexts();

class ColourBox : public QToolButton {
    Q_OBJECT
public:
    ColourBox(const char* name, QWidget* parent = nullptr);

    TColour Value() const { return value_; }
    // Shows the value; no change signal.
    void SetValue(TColour value);
    // The user chose a colour.
    void Choose(TColour value);
    // Redraws the swatch (system colours are looked up again in the current palette).
    void Refresh();

    // The box's text for a value: the name of a basic or system colour, else "#RRGGBB".
    static QString ValueText(TColour value);

signals:
    void Changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void BuildMenu();
    TColour value_ = 0;
};

}  // namespace tq
