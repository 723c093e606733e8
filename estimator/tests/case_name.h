// Test names made from a case's description, for parameterised tables.
#ifndef CELLORA_ESTIMATOR_TESTS_CASE_NAME_H
#define CELLORA_ESTIMATOR_TESTS_CASE_NAME_H

#include <cctype>
#include <string>

#include <gtest/gtest.h>

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        std::string name;
        for (const char *p = info.param.name; *p; ++p)
            name += std::isalnum((unsigned char)*p) ? *p : '_';
        return name;
    }
};

#endif
