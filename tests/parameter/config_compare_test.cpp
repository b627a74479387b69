#include "parameter/config_compare.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zelk20 {
namespace {

using Kind = WindowField::Kind;

// Check boxes by their place in the window's order: row by row of the port
// grid, Port 1 then Port 2, the programming box last (index 16).
TEST(ConfigCompare, NamesEachDifferingFieldOnceInTheWindowsOrder) {
    struct Case {
        const char* name;
        ParameterSet theirs;  // compared with the maker's defaults
        std::vector<WindowField> differing;
    };
    const Case cases[] = {
        {"the same", maker_defaults, {}},
        {"In2's voltage", {0xCC, 0xCD, 0xCC, 0xC8, 0xC8, 0xC8, 0x03, 0x03, 0x18, 0x02}, {{Kind::threshold, 1}}},
        {"Out's current, a byte between two steps",
         {0xCC, 0xCC, 0xCC, 0xC8, 0xC8, 0xC9, 0x03, 0x03, 0x18, 0x02}, {{Kind::threshold, 5}}},
        {"bit 0x40 and port 2's 0x01 have no box",
         {0xCC, 0xCC, 0xCC, 0xC8, 0xC8, 0xC8, 0x43, 0x03, 0x58, 0x03}, {}},
        {"port 1 hardware fault, port 2 Uin1",
         {0xCC, 0xCC, 0xCC, 0xC8, 0xC8, 0xC8, 0x83, 0x03, 0x19, 0x02},
         {{Kind::check_box, 1}, {Kind::check_box, 12}}},
        {"programming and both inversions",
         {0xCC, 0xCC, 0xCC, 0xC8, 0xC8, 0xC8, 0x03, 0x00, 0x18, 0x00},
         {{Kind::check_box, 14}, {Kind::check_box, 15}, {Kind::check_box, 16}}},
        {"a threshold and a box",
         {0xFA, 0xCC, 0xCC, 0xC8, 0xC8, 0xC8, 0x02, 0x03, 0x18, 0x02},
         {{Kind::threshold, 0}, {Kind::check_box, 0}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(differing_fields(maker_defaults, c.theirs), c.differing) << c.name;
        // Either way round, the same fields.
        EXPECT_EQ(differing_fields(c.theirs, maker_defaults), c.differing) << c.name;
    }
}

TEST(ConfigCompare, EveryFieldDiffersFromItsOpposite) {
    const ParameterSet all_set = {0xFA, 0xFA, 0xFA, 0xD2, 0xD2, 0xD2, 0xBF, 0x03, 0xBF, 0x02};
    const ParameterSet none_set = {0xC8, 0xC8, 0xC8, 0x0A, 0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00};
    const std::vector<WindowField> differing = differing_fields(all_set, none_set);
    ASSERT_EQ(differing.size(), 6u + 17u);
    for (std::size_t k = 0; k < differing.size(); ++k) {
        const WindowField expected = k < 6 ? WindowField{Kind::threshold, k} : WindowField{Kind::check_box, k - 6};
        EXPECT_EQ(differing[k], expected) << k;
    }
}

}  // namespace
}  // namespace zelk20
