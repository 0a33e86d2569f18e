#pragma once
// The program's named looks: for each name of "选择皮肤" a Qt style and a palette of our own, in
// the same order and under the same indices as the settings file keeps them.
#include <QPalette>
#include <QString>
#include "misc/tri_text.h"

class QWidget;

namespace tq {

// Colours of a look, 0xRRGGBB.
struct LookColours {
    unsigned Window, WindowText, Base, Text, Button, ButtonText, Highlight, HighlightedText, ToolTipBase,
        ToolTipText;
};

struct LookDesign {
    const char* Name;
    const char* Style;  // the Qt style the look is drawn with
    LookColours Colours;
};

int LookCount();
const LookDesign& Look(int index);  // index 0 .. LookCount() - 1
QPalette LookPalette(int index);

// Applies the look to the whole program (style and palette); false, and nothing changes, for an
// index outside the list.
bool ApplyLook(int index);
// The look last applied (the default look before any).
int CurrentLook();
bool LookApplied();

// The look dialog's title and its two buttons.
inline constexpr TriText kChooseLookTexts[] = {
    {"选择皮肤", "選擇皮膚", "Choose Skin"}, {"确定", "確定", "OK"}, {"取消", "取消", "Cancel"}};

// spSelectSkinDialog1: the list of looks with the current one selected; the chosen index, or -1
// when the dialog was cancelled.
int ChooseLook(QWidget* parent, int current);

}  // namespace tq
