#include <string>

#include <gtest/gtest.h>

#include "report/report_words.h"

namespace zelk20::report {
namespace {

using Kind = WindowField::Kind;

// The fields named as the parameter window's rows and columns name them.
TEST(DifferenceWords, NameTheFieldAndBothValuesAsTheWindowShowsThem) {
    const ParameterSet module = {0xCC, 0xCC, 0xCC, 0xC8, 0xC8, 0x97, 0x83, 0x01, 0x18, 0x02};
    const ParameterSet file = {0xCC, 0xFA, 0xCC, 0xC8, 0xC8, 0x96, 0x03, 0x03, 0x19, 0x00};
    struct Case {
        WindowField field;
        Language language;
        DifferenceWords words;
    };
    const Case cases[] = {
        {{Kind::threshold, 1}, Language::german, {"Grenzwerte U[V] In2", "20,4", "25,0"}},
        {{Kind::threshold, 5}, Language::english, {"threshold I[A] Out", "15,1", "15,0"}},
        {{Kind::check_box, 12}, Language::german, {"Hardwarefehler (Port 1)", "ja", "nein"}},
        {{Kind::check_box, 1}, Language::english, {"Uin1<Power Good (port 2)", "no", "yes"}},
        {{Kind::check_box, 14}, Language::german, {"Ausgang invertieren (Port 1)", "nein", "ja"}},
        {{Kind::check_box, 15}, Language::english, {"output inverted (port 2)", "yes", "no"}},
        {{Kind::check_box, 16}, Language::german, {"Programmierung am Gerät erlauben", "ja", "ja"}},
    };
    for (const Case& c : cases) {
        const DifferenceWords words = difference_words(c.field, module, file, c.language);
        EXPECT_EQ(words.field, c.words.field);
        EXPECT_EQ(words.ours, c.words.ours) << c.words.field;
        EXPECT_EQ(words.theirs, c.words.theirs) << c.words.field;
    }
}

TEST(DifferenceWords, CountSaysHowManyFieldsDiffer) {
    struct Case {
        std::size_t count;
        Language language;
        const char* said;
    };
    const Case cases[] = {
        {0, Language::german, "Keine Abweichung von der Datei"},
        {0, Language::english, "no difference from the file"},
        {1, Language::german, "1 Feld weicht von der Datei ab"},
        {1, Language::english, "1 field differs from the file"},
        {23, Language::german, "23 Felder weichen von der Datei ab"},
        {2, Language::english, "2 fields differ from the file"},
    };
    for (const Case& c : cases) EXPECT_EQ(difference_count_text(c.count, c.language), c.said);
}

}  // namespace
}  // namespace zelk20::report
