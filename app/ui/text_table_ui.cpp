#include "app/ui/text_table_ui.h"
#include "files/atomic_file.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTranslator>

#include <functional>

namespace tq {

namespace {

QString Key(const QString& form, const QString& control) {
    return form + QLatin1Char('_') + control;
}

QString Item(const QString& key, int i) {
    return key + QStringLiteral("_S") + QString::number(i);
}

// One text of one control: what the table keys it by, and how it is read and set.
struct ControlText {
    QString Key;
    QString Text;
    std::function<void(const QString&)> Set;
};

void SetButtonText(QAbstractButton* button, const QString& text) {
    // Tool buttons show their caption as their hint too.
    if (button->toolTip() == button->text()) button->setToolTip(text);
    button->setText(text);
}

// Other windows made by the form (dialogs with controls of their own, named like the form's) keep
// their texts: a control is the form's when no window other than the form lies between them. Popup
// menus are windows to Qt but the form's own menus.
bool IsFormsOwn(const QObject* object, const QWidget* form) {
    for (const QObject* o = object; o && o != form; o = o->parent()) {
        const auto* widget = qobject_cast<const QWidget*>(o);
        if (!widget || !widget->isWindow() || qobject_cast<const QMenu*>(widget)) continue;
        // A file dialog is the form's own (its filter is a table text); its insides are not.
        if (o == object && qobject_cast<const QFileDialog*>(widget)) continue;
        return false;
    }
    return true;
}

QList<QRadioButton*> RadioItems(QGroupBox* group) {
    return group->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// Every text of the form's controls that a table may set, in the form's child order.
QList<ControlText> TextsOf(QWidget* form) {
    const QString f = form->objectName();
    QList<ControlText> texts;
    for (QObject* object : form->findChildren<QObject*>()) {
        if (!IsFormsOwn(object, form)) continue;
        if (auto* pages = qobject_cast<QTabWidget*>(object)) {
            // A tab's caption belongs to its page (the tab sheet).
            for (int i = 0; i < pages->count(); ++i) {
                QWidget* page = pages->widget(i);
                if (page->objectName().isEmpty()) continue;
                texts.append({Key(f, page->objectName()), pages->tabText(i), [pages, page](const QString& v) {
                                  pages->setTabText(pages->indexOf(page), v);
                              }});
            }
            continue;
        }
        const QString name = object->objectName();
        if (name.isEmpty()) continue;
        const QString key = Key(f, name);
        if (auto* button = qobject_cast<QAbstractButton*>(object)) {
            texts.append({key, button->text(), [button](const QString& v) { SetButtonText(button, v); }});
            // A hint of its own (not the caption repeated) has a key of its own.
            if (!button->toolTip().isEmpty() && button->toolTip() != button->text()) {
                texts.append({key + QStringLiteral("_Hint"), button->toolTip(),
                              [button](const QString& v) { button->setToolTip(v); }});
            }
        } else if (auto* label = qobject_cast<QLabel*>(object)) {
            if (label->pixmap().isNull())
                texts.append({key, label->text(), [label](const QString& v) { label->setText(v); }});
        } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
            for (int i = 0; i < combo->count(); ++i) {
                texts.append({Item(key, i), combo->itemText(i),
                              [combo, i](const QString& v) { combo->setItemText(i, v); }});
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
            const QList<QRadioButton*> items = RadioItems(group);
            for (int i = 0; i < items.size(); ++i) {
                QRadioButton* radio = items[i];
                texts.append({Item(key, i), radio->text(), [radio](const QString& v) { radio->setText(v); }});
            }
            texts.append({key, group->title(), [group](const QString& v) { group->setTitle(v); }});
        } else if (auto* dialog = qobject_cast<QFileDialog*>(object)) {
            texts.append({key, dialog->nameFilters().join(QLatin1Char('|')), [dialog](const QString& v) {
                              const std::vector<std::string> table = DialogNameFilters(v.toStdString());
                              if (table.empty()) return;
                              std::vector<std::string> own;
                              for (const QString& f : dialog->nameFilters()) own.push_back(f.toStdString());
                              QStringList filters;
                              for (const std::string& one : MergedNameFilters(table, own))
                                  filters << QString::fromStdString(one);
                              dialog->setNameFilters(filters);
                          }});
        } else if (auto* action = qobject_cast<QAction*>(object)) {
            texts.append({key, action->text(), [action](const QString& v) { action->setText(v); }});
        } else if (auto* menu = qobject_cast<QMenu*>(object)) {
            texts.append({key, menu->title(), [menu](const QString& v) { menu->setTitle(v); }});
        }
    }
    return texts;
}

// The text controls that take the table's font.
bool TakesTableFont(QObject* object) {
    return qobject_cast<QAbstractButton*>(object) || qobject_cast<QLabel*>(object) ||
           qobject_cast<QComboBox*>(object) || qobject_cast<QGroupBox*>(object);
}

bool IsChinese(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) return true;
    }
    return false;
}

}  // namespace

void ApplyTextTable(QWidget* form, const TextTable& table) {
    const QString f = form->objectName();
    const QString caption =
        QString::fromStdString(table.Value((f + QStringLiteral("_Caption")).toStdString()));
    if (!caption.isEmpty()) {
        form->setWindowTitle(caption);
        form->setToolTip(caption);
    }
    QString fontName = QString::fromStdString(table.Value("FontName"));
    if (fontName.isEmpty()) fontName = QStringLiteral("宋体");
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!TakesTableFont(widget) || widget->testAttribute(Qt::WA_SetFont) || !IsFormsOwn(widget, form))
            continue;
        QFont font = widget->font();
        // The named face first; where it is missing the system's face for the text follows.
        font.setFamilies({fontName, QApplication::font().family()});
        widget->setFont(font);
    }
    for (const ControlText& text : TextsOf(form)) {
        const QString value = QString::fromStdString(table.Value(text.Key.toStdString()));
        if (!value.isEmpty()) text.Set(value);
    }
}

ControlTexts CollectControlTexts(QWidget* form) {
    ControlTexts out;
    for (const ControlText& text : TextsOf(form)) {
        if (!IsChinese(text.Text)) continue;
        out.TableLines << text.Key + QLatin1Char('=') + text.Text;
        out.CodeLines << QStringLiteral("SetControlText(\"%1\", GetStringByName(sl, \"%1\", \"%2\"));")
                             .arg(text.Key, text.Text);
    }
    out.TableLines.sort();
    out.CodeLines.sort();
    return out;
}

bool DumpControlTexts(QWidget* form, const QString& folder) {
    const ControlTexts texts = CollectControlTexts(form);
    bool ok = true;
    for (const auto& [name, lines] : {std::pair{QStringLiteral("b3.txt"), texts.TableLines},
                                      std::pair{QStringLiteral("b4.txt"), texts.CodeLines}}) {
        const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        ok = WriteFileAtomically((folder + QLatin1Char('/') + name).toStdString(),
                                 std::string_view(text.constData(), static_cast<size_t>(text.size()))) &&
             ok;
    }
    return ok;
}

bool InstallQtTranslation(QApplication& app, int language) {
    const char* locale = language == 0 ? "zh_CN" : language == 1 ? "zh_TW" : nullptr;
    if (!locale) return false;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(locale),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    return true;
}

}  // namespace tq
