// The demo host's dialog around the page, driven as a user drives it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <string>
#include <vector>

#include "host/HostDialog.h"
#include "support/PageFixture.h"

using qv::host::HostDialog;
using qv::host::HostDialogContext;
using qv::host::HostVariable;
using qv::host::PageReference;

namespace {

class HostDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        page = PageReference(qv::test::NewPage());
        ASSERT_TRUE(page);
    }
    void TearDown() override {
        context.events.StopDelivering();
        dialog.reset();
        page.Reset();
    }

    void Open(std::int32_t type, const char* text) {
        variable.SetTypeCode(type);
        if (text != nullptr) {
            variable.AddGroup("Initial Value");
            variable.SetText("Initial Value:Value", text);
        }
        variable.onSetProperty = [this](const std::string& key, const std::string& value) {
            stores.push_back(key + "=" + value);
        };
        variable.onRemoveGroup = [this](const std::string& group) {
            stores.push_back(group + ": removed");
        };
        dialog = std::make_unique<HostDialog>(*page, variable, context);
    }

    QPushButton* Button(QDialogButtonBox::StandardButton which) const {
        return dialog->findChild<QDialogButtonBox*>()->button(which);
    }

    HostDialogContext context;
    HostVariable variable;
    PageReference page;
    std::unique_ptr<HostDialog> dialog;
    std::vector<std::string> stores;
};

TEST_F(HostDialogTest, ThePageSitsInATabNamedByThePage) {
    Open(13, "255");
    ASSERT_EQ(dialog->Tabs()->count(), 1);
    EXPECT_EQ(dialog->Tabs()->tabText(0), QStringLiteral("Initial Value"));
    EXPECT_EQ(dialog->Tabs()->widget(0), dialog->Container());
    EXPECT_EQ(variable.log.Count("GetProperty"), 1) << "loaded once";
    EXPECT_EQ(dialog->DataTypeSelector()->currentData().toInt(), 13);
    EXPECT_TRUE(dialog->EnabledSwitch()->isChecked());
}

TEST_F(HostDialogTest, ApplyAndOkStoreWithTheSwitchAndCancelDoesNot) {
    Open(10, "true");
    QTest::mouseClick(Button(QDialogButtonBox::Apply), Qt::LeftButton);
    EXPECT_EQ(stores, std::vector<std::string>{"Initial Value:Value=True"});

    dialog->EnabledSwitch()->setChecked(false);
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QTest::mouseClick(Button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(stores.back(), "Initial Value: removed");

    stores.clear();
    QTest::mouseClick(Button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_TRUE(stores.empty());
}

TEST_F(HostDialogTest, ChoosingAnotherDataTypeReencodesTheValue) {
    Open(1, "-5");
    QComboBox* selector = dialog->DataTypeSelector();
    const int boolean = selector->findData(10);
    ASSERT_GE(boolean, 0);
    selector->setCurrentIndex(boolean);
    emit selector->activated(boolean);  // what a user's choice signals
    EXPECT_EQ(variable.TypeCode(), 10);
    EXPECT_EQ(stores, std::vector<std::string>{"Initial Value:Value=False"});
}

TEST_F(HostDialogTest, TheHelpButtonOpensThePagesTopic) {
    context.services.alternativeHelp = true;
    Open(1, nullptr);
    QTest::mouseClick(Button(QDialogButtonBox::Help), Qt::LeftButton);
    ASSERT_EQ(context.helpRequests.size(), 1U);
    EXPECT_EQ(context.helpRequests[0].topicFile, "initial_value_page.html");
    EXPECT_EQ(context.helpRequests[0].helpFile, "varmon.chm");
}

TEST_F(HostDialogTest, AnUnknownCodeGetsAnEntryOfItsOwn) {
    Open(42, nullptr);
    EXPECT_EQ(dialog->DataTypeSelector()->currentData().toInt(), 42);
    EXPECT_FALSE(dialog->EnabledSwitch()->isChecked());
}

}  // namespace
