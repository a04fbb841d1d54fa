// The Qt application and the framework's application of a shell test executable that makes
// windows: made before the first test and gone before the process exits (Qt objects left to
// static destruction outlive Qt's own), with the program's resources registered.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "framework/framework.h"
#include "resources/resources.h"

namespace shelltest {

class TestApp : public platform::TApplication {
 public:
  TestApp() : platform::TApplication("UmbrixWin", 0, nullptr, platform::SW_SHOWNORMAL) {}
  void InitMainWindow() override {}
};

class ApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    qapp_ = std::make_unique<QApplication>(argc_, argv_);
    app_ = std::make_unique<TestApp>();
    registerResources();
  }
  void TearDown() override {
    app_.reset();
    qapp_.reset();
  }

 private:
  int argc_ = 1;
  char name_[11] = "shell_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<TestApp> app_;
};

inline const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace shelltest
