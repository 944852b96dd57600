// SPDX-License-Identifier: GPL-3.0-or-later
// Test fixture: XDG_CONFIG_HOME points at a fresh folder with an empty ports
// directory for the test, and back afterwards, so COM names lead where the
// test puts them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class temp_config_home : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("XDG_CONFIG_HOME"))
            saved_ = old;
        char pattern[] = "/tmp/verimo-brick-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
        ports_ = home_ / "verimo" / "ports";
        std::filesystem::create_directories(ports_);
    }
    void TearDown() override
    {
        if (saved_)
            setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(home_);
    }

    std::filesystem::path home_;
    std::filesystem::path ports_;
    std::optional<std::string> saved_;
};
