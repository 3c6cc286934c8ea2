// The shared Syzygy tables in a test: the registry is process-wide, so a test
// loads it for its own scope and leaves it empty, and no other test of the
// same binary probes by accident.
#pragma once

#include <string>

#include "support/shared_data.h"
#include "tablebases/tablebases.h"

namespace VelmarTest {

class TablebaseScope {
public:
    explicit TablebaseScope(const std::string& path) { Velmar::ChessTablebases::init(path); }
    ~TablebaseScope() { Velmar::ChessTablebases::init(""); }
    TablebaseScope(const TablebaseScope&) = delete;
    TablebaseScope& operator=(const TablebaseScope&) = delete;
};

}  // namespace VelmarTest

// Loads ../shared/data/syzygy for the rest of the test, or skips the test.
#define VELMAR_REQUIRE_SYZYGY_TABLES(scope)                                  \
    VELMAR_REQUIRE_SHARED_FILE(scope##Path, "syzygy/KQvK.rtbw");             \
    VelmarTest::TablebaseScope scope(VelmarTest::sharedDataFile("syzygy"))
