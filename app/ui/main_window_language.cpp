// The main window's language: the text table of the build's language from the program's store,
// the title with the build date, and the hidden developer button that dumps the control texts.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/language.h"
#include "app/ui/main_window.h"
#include "app/ui/text_table_ui.h"
#include "capture/ui/waveform_view.h"
#include "misc/appended_store.h"
#include "misc/text.h"

namespace tq {

void TfmMain::LoadLanguage() {
    TextTable table;
    if (std::optional<std::vector<uint8_t>> decoded = DecodeStoreEntry(CurrentLanguage)) {
        table = TextTable::FromLanguageBytes(*decoded, CurrentLanguage);
    }
    setWindowTitle(QString::fromStdString(WindowTitle(CurrentLanguage, ProgramBuildDate())));
    ApplyTextTable(this, table);
    RefreshStatusText();
    waveform_->redrawWaveform();
}

void TfmMain::CreateLanguageTools() {
    // "取控件信息" sits hidden on the hidden debug page.
    auto* button = new QPushButton(QStringLiteral("取控件信息"), Memo1_->parentWidget());
    button->setObjectName(QStringLiteral("Button1"));
    if (auto* layout = qobject_cast<QVBoxLayout*>(Memo1_->parentWidget()->layout()))
        layout->insertWidget(0, button);
    button->hide();
    connect(button, &QPushButton::clicked, this,
            [this] { DumpControlTexts(this, QString::fromStdString(options_.DataFolder.string())); });
}

}  // namespace tq
