#pragma once
// A QCoreApplication for the whole of a GoogleTest program, for tests that run Qt's event loop
// or QProcess. In one source file of the test:
//
//   const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtTestApp("my_test"));

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <string>

class QtTestApp : public ::testing::Environment {
public:
    explicit QtTestApp(std::string name) : name_(std::move(name)) {}
    void SetUp() override {
        argv_[0] = name_.data();
        app_ = std::make_unique<QCoreApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    std::string name_;
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::unique_ptr<QCoreApplication> app_;
};
