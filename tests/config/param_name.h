#pragma once
// Names table rows by their `name` member in the test output.

#include <gtest/gtest.h>

#include <string>

struct ParamName {
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& row) const {
        return row.param.name;
    }
};
