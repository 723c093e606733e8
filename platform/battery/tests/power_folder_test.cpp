// Which power-supply folder is read: the environment can point the reader
// at another one, as the tests and the demos do.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "battery/sysfs_power.h"

namespace {

constexpr const char *kVariable = "CELLORA_POWER_SUPPLY";

// Puts the variable back as it was found.
class PowerSupplyFolder : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char *value = std::getenv(kVariable))
            saved_ = value;
    }
    void TearDown() override
    {
        if (saved_)
            setenv(kVariable, saved_->c_str(), 1);
        else
            unsetenv(kVariable);
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(PowerSupplyFolder, KernelFolderWhenUnset)
{
    unsetenv(kVariable);
    EXPECT_STREQ(platform::PowerSupplyFolder(), "/sys/class/power_supply");
}

TEST_F(PowerSupplyFolder, KernelFolderWhenEmpty)
{
    setenv(kVariable, "", 1);
    EXPECT_STREQ(platform::PowerSupplyFolder(), "/sys/class/power_supply");
}

TEST_F(PowerSupplyFolder, VariableWhenSet)
{
    setenv(kVariable, "fixtures/laptop", 1);
    EXPECT_STREQ(platform::PowerSupplyFolder(), "fixtures/laptop");
    // Read afresh each time, not kept from the first call.
    setenv(kVariable, "fixtures/phone", 1);
    EXPECT_STREQ(platform::PowerSupplyFolder(), "fixtures/phone");
    unsetenv(kVariable);
    EXPECT_STREQ(platform::PowerSupplyFolder(), "/sys/class/power_supply");
}

} // namespace
