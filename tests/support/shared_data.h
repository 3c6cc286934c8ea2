// Locating the shared test data (../shared/data beside the project).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace VelmarTest {

// Full path of a file under the shared data folder, or "" when it is absent.
inline std::string sharedDataFile(const std::string& relative) {
    std::filesystem::path p = std::filesystem::path(VELMAR_SHARED_DIR) / "data" / relative;
    return std::filesystem::exists(p) ? p.string() : std::string();
}

}  // namespace VelmarTest

// Skips the current test, with a message, when the shared data file is absent.
#define VELMAR_REQUIRE_SHARED_FILE(var, relative)                                     \
    const std::string var = VelmarTest::sharedDataFile(relative);                     \
    if (var.empty()) GTEST_SKIP() << "shared test data not found: ../shared/data/" << (relative)
