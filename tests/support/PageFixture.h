// Tests of the page: the built module, loaded at run time as the host loads
// it, driven through the host's own classes. Linux only (Qt).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/plugins/initialvalue/DataTypes.h"
#include "dialog/plugins/initialvalue/Page.h"
#include "host/HostObjects.h"
#include "host/HostPageContainer.h"
#include "host/PageModule.h"
#include "support/QtApplication.h"

namespace qv::test {

namespace dialog = variable::dialog;

// The module, loaded once per test program and unloaded before the
// application object goes (its widget classes live in the module).
class PageModuleEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { module = std::make_unique<host::PageModule>(QV_PAGE_MODULE_PATH); }
    void TearDown() override { module.reset(); }

    static host::PageModule& Module() { return *module; }

  private:
    inline static std::unique_ptr<host::PageModule> module;
};

// Defined after the application's environment in every source, so it is set
// up after it and torn down before it.
inline ::testing::Environment* const pageModuleEnvironment =
    ::testing::AddGlobalTestEnvironment(new PageModuleEnvironment);

inline dialog::QtPage* NewPage() {
    return PageModuleEnvironment::Module().GetInterface(dialog::PageInterfaceId);
}

// A code the host knows and the page has no editor for.
inline constexpr std::int32_t kTypeWithoutEditor = 12;

// As a keyboard delivers it: one key press with the text.
inline void Type(QWidget* widget, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
}

// A page set up in a container against a host dialog context, with one
// variable of the chosen type. The widgets are read as a user sees them.
class PageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        page = host::PageReference(NewPage());
        ASSERT_TRUE(page);
        container = std::make_unique<host::HostPageContainer>(context);
        page->SetupWidget(*container);
    }

    void TearDown() override {
        context.events.StopDelivering();
        container.reset();
        page.Reset();
        EXPECT_EQ(variable.log.Unexpected(), 0) << "call on a placeholder slot";
        EXPECT_EQ(context.log.Unexpected(), 0) << "call on a placeholder slot";
        EXPECT_EQ(context.services.log.Unexpected(), 0) << "call on a placeholder slot";
        EXPECT_EQ(context.catalog.log.Unexpected(), 0) << "call on a placeholder slot";
        EXPECT_EQ(context.events.log.Unexpected(), 0) << "call on a placeholder slot";
    }

    // A variable of the type holding the text as its initial value.
    void Give(std::int32_t typeCode, const std::string& text) {
        variable.SetTypeCode(typeCode);
        variable.AddGroup("Initial Value");
        variable.SetText("Initial Value:Value", text);
    }

    void Load() { page->LoadVariable(variable); }
    std::string Store() {
        page->StoreVariable(variable, true);
        return variable.Text("Initial Value:Value").value_or("(none)");
    }

    QStackedWidget* Stack() const { return container->findChild<QStackedWidget*>(); }
    dialog::PaneIndex ShownPane() const {
        return static_cast<dialog::PaneIndex>(Stack()->currentIndex());
    }
    QWidget* PaneWidget(int index) const { return Stack()->widget(index); }

    QDoubleSpinBox* AnalogBox() const {
        return PaneWidget(dialog::kAnalogPane)->findChild<QDoubleSpinBox*>();
    }
    QAbstractSpinBox* HexBox() const {
        return PaneWidget(dialog::kBitArrayPane)->findChild<QAbstractSpinBox*>();
    }
    QRadioButton* BooleanButton(const char* text) const {
        for (QRadioButton* button :
             PaneWidget(dialog::kBooleanPane)->findChildren<QRadioButton*>()) {
            if (button->text() == QLatin1String(text)) {
                return button;
            }
        }
        return nullptr;
    }
    QLineEdit* StringEdit() const {
        return PaneWidget(dialog::kStringPane)->findChild<QLineEdit*>();
    }

    // What the shown pane shows: the analog number, the bit-array text, the
    // Boolean button that is on ("True", "False" or "none"), the text.
    QVariant Shown() const {
        switch (ShownPane()) {
            case dialog::kAnalogPane:
                return AnalogBox()->value();
            case dialog::kBitArrayPane:
                return HexBox()->text();
            case dialog::kBooleanPane:
                return QString::fromLatin1(BooleanButton("True")->isChecked()    ? "True"
                                           : BooleanButton("False")->isChecked() ? "False"
                                                                                 : "none");
            case dialog::kStringPane:
            case dialog::kNoPane:
                break;
        }
        return StringEdit()->text();
    }

    host::HostDialogContext context;
    host::HostVariable variable;
    std::unique_ptr<host::HostPageContainer> container;
    host::PageReference page;
};

}  // namespace qv::test
