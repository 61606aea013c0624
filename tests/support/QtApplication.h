// Widget tests: one application object per test executable, on the toolkit's
// offscreen platform and with the "C" locale so that number texts are fixed.
// Include this header in any test source that makes widgets.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QtGlobal>

namespace qv::test {

class QtApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QLocale::setDefault(QLocale::c());
        application = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete application;
        application = nullptr;
    }

  private:
    // The application keeps references to both for its whole life.
    inline static char name[] = "qv_widget_tests";
    inline static char* argv[] = {name, nullptr};
    inline static int argc = 1;
    QApplication* application = nullptr;
};

// Registered once per executable, however many sources include this header.
inline ::testing::Environment* const qtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace qv::test
