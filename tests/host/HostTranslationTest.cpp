// The demo host under a German UI language (this program runs with one): it
// installs Qt's, the page's and its own catalogues, and no English text is
// left on the dialog, on any pane.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTabWidget>

#include <cstdint>
#include <memory>

#include "host/HostDialog.h"
#include "host/HostTranslations.h"
#include "support/PageFixture.h"

using qv::host::HostDialog;
using qv::host::HostDialogContext;
using qv::host::HostTranslations;
using qv::host::HostVariable;
using qv::host::PageReference;

namespace {

// Every text a user sees or hears on the widget and its children, in the
// order the widgets were made, each after its widget's class and a tab.
QStringList Texts(QWidget* root) {
    QStringList texts;
    const auto add = [&texts](const QWidget* widget, const QString& text) {
        if (!text.isEmpty()) {
            texts.append(QString::fromLatin1(widget->metaObject()->className()) +
                         QStringLiteral("\t") + text);
        }
    };
    add(root, root->windowTitle());
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            add(widget, label->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            add(widget, button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            add(widget, group->title());
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            add(widget, edit->placeholderText());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i) {
                add(widget, combo->itemText(i));
            }
        } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                add(widget, tabs->tabText(i));
            }
        }
        add(widget, widget->toolTip());
        add(widget, widget->whatsThis());
        add(widget, widget->accessibleName());
        add(widget, widget->accessibleDescription());
    }
    return texts;
}

class HostTranslationTest : public ::testing::TestWithParam<std::int32_t> {
  protected:
    void TearDown() override {
        context.events.StopDelivering();
        page.Reset();
    }

    QStringList DialogTexts() {
        page = PageReference(qv::test::NewPage());
        EXPECT_TRUE(page);
        HostVariable variable(GetParam());
        variable.AddGroup("Initial Value");
        variable.SetText("Initial Value:Value", "1");
        QStringList texts;
        {
            HostDialog dialog(*page, variable, context);
            texts = Texts(&dialog);
        }
        context.events.StopDelivering();
        page.Reset();
        return texts;
    }

    PageReference page;
    HostDialogContext context;
};

TEST_P(HostTranslationTest, NoEnglishTextIsLeftUnderAGermanUiLanguage) {
    ASSERT_TRUE(QLocale::system().uiLanguages().value(0).startsWith(QLatin1String("de")))
        << "the program runs under a German UI language, not "
        << QLocale::system().uiLanguages().join(QLatin1Char(' ')).toStdString();
    const QStringList english = DialogTexts();
    const HostTranslations translations(QLocale::system(), QStringLiteral(QV_TRANSLATIONS_DIR));
    const QStringList files = translations.Files();
    ASSERT_EQ(files.size(), 3) << files.join(QLatin1Char(' ')).toStdString();
    for (const char* name : {"qtbase_de.qm", "initialvaluepage_de.qm", "qv-dialog-host_de.qm"}) {
        EXPECT_EQ(files.filter(QLatin1String(name)).size(), 1) << name;
    }
    const QStringList german = DialogTexts();

    ASSERT_EQ(german.size(), english.size()) << german.join(QLatin1Char('\n')).toStdString();
    // The same in both languages; a text of digits and signs has no language.
    const QStringList same = {QStringLiteral("QPushButton\tOK")};
    const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (int i = 0; i < english.size(); ++i) {
        if (same.contains(english[i]) || !english[i].section(QLatin1Char('\t'), 1).contains(word)) {
            continue;
        }
        EXPECT_NE(german[i].toStdString(), english[i].toStdString())
            << "English under a German UI language";
    }
}

// Each pane's type, and one without an editor.
INSTANTIATE_TEST_SUITE_P(EveryPane, HostTranslationTest, ::testing::Values(1, 13, 10, 11, 12));

}  // namespace
