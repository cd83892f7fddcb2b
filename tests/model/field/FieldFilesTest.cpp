/*
 * Checks how fieldFileInFolder turns a name given from outside into a path under the field folder,
 * or into an empty string when it refuses the name. Backslashes count as separators, and dot
 * segments are resolved before the result is judged, so a name may leave the folder as long as it
 * ends up inside again.
 */
#include "model/field/FieldFiles.h"

#include <gtest/gtest.h>

using namespace yuf;

TEST(FieldFiles, NamesFromOutsideStayInsideTheFieldFolder)
{
    const QString dir = "/data/fields/";
    struct Case {
        const char* name;
        const char* expected; // empty: refused
    } cases[] = {
        {"pitch.fld", "/data/fields/pitch.fld"},
        {"club/pitch 2.fld", "/data/fields/club/pitch 2.fld"},
        {"club\\pitch.fld", "/data/fields/club/pitch.fld"},
        {"./pitch.fld", "/data/fields/pitch.fld"},
        {"club/../pitch.fld", "/data/fields/pitch.fld"},
        {"../pitch.fld", ""},
        {"..\\..\\etc\\passwd", ""},
        {"club/../../x.fld", ""},
        {"/etc/passwd", ""},
        {"\\\\server\\share\\x.fld", ""},
        {"C:\\fields\\x.fld", ""},
        {"c:x.fld", ""},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"../fields/pitch.fld", "/data/fields/pitch.fld"}, // leads back in
        {"../fieldsX/pitch.fld", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fieldFileInFolder(dir, QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
    // The folder may come without its closing slash, but an empty folder refuses even a plain
    // name.
    EXPECT_EQ(fieldFileInFolder("/data/fields", "a.fld"), "/data/fields/a.fld");
    EXPECT_EQ(fieldFileInFolder("", "a.fld"), "");
}
