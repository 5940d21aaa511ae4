#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/viewer_harness.h"
#include "viewer/document/document_builder.h"

namespace test_support {

// The catalog as the build would embed it, built from the source tree named
// by VIEWER_SOURCE_DIR; nothing when the tree does not hold it.
inline std::optional<document::BuiltDocument> load_shipped_catalog() {
    const char* source_dir = std::getenv("VIEWER_SOURCE_DIR");
    if (source_dir == nullptr) {
        return std::nullopt;
    }
    std::ifstream file(std::string(source_dir) + "/viewer/document/catalog.txt", std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return build_fixture(text.str());
}

// A viewer over the shipped catalog (993 lines, so `line_count` 994).
class CatalogTest : public testing::Test {
protected:
    void SetUp() override {
        auto catalog = load_shipped_catalog();
        ASSERT_TRUE(catalog) << "viewer/document/catalog.txt not found under VIEWER_SOURCE_DIR";
        harness_.emplace(std::move(*catalog));
        ASSERT_EQ(harness_->viewer.image.line_count, 994);
    }

    ViewerHarness& harness() { return *harness_; }
    const viewer::ViewerState& state() { return harness_->viewer.state; }

private:
    std::optional<ViewerHarness> harness_;
};

}  // namespace test_support
