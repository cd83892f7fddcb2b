// The answer writer: both layouts byte for byte, escaping, and taking back a failed command's output.
#include "outputs/web/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace yuf;

namespace {

// Puts empty and filled containers, a null and an array of mixed values into one document, so both
// layouts are compared over the same calls. Each Begin needs its End in reverse order.
void writeSample(TyufJsonWriter& w)
{
    w.BeginObject();
    w.Name("A");
    w.BeginObject();
    w.Member("s", "x");
    w.NumberMember("n", -12);
    w.Name("e");
    w.BeginArray();
    w.EndArray();
    w.Name("l");
    w.BeginArray();
    w.BeginObject();
    w.Name("z");
    w.NullValue();
    w.EndObject();
    w.Value("t");
    w.EndArray();
    w.Name("o");
    w.BeginObject();
    w.EndObject();
    w.EndObject();
    w.EndObject();
}

TEST(JsonWriter, LayoutsByteForByte)
{
    TyufJsonWriter compact(TyufJsonWriter::Layout::Compact);
    writeSample(compact);
    EXPECT_EQ(compact.Text(), R"({"A":{"s":"x","n":-12,"e":[],"l":[{"z":null},"t"],"o":{}}})");

    TyufJsonWriter indented(TyufJsonWriter::Layout::Indented);
    writeSample(indented);
    // Empty containers stay on one line, filled ones indent by four spaces a level, and no line
    // break follows the last brace.
    EXPECT_EQ(indented.Text(), "{\r\n"
                               "    \"A\": {\r\n"
                               "        \"s\": \"x\",\r\n"
                               "        \"n\": -12,\r\n"
                               "        \"e\": [],\r\n"
                               "        \"l\": [\r\n"
                               "            {\r\n"
                               "                \"z\": null\r\n"
                               "            },\r\n"
                               "            \"t\"\r\n"
                               "        ],\r\n"
                               "        \"o\": {}\r\n"
                               "    }\r\n"
                               "}");
}

TEST(JsonWriter, EscapesTextsAndOptionallyTheHash)
{
    const QString text = QStringLiteral("a\"b\\c\nd\te\x01 #1 \u00e9\u4e2d");
    for (bool escapeHash : {false, true}) {
        TyufJsonWriter w(TyufJsonWriter::Layout::Compact, escapeHash);
        w.BeginObject();
        w.Member("k", text);
        w.EndObject();
        // The text holds a single hash, so it must be absent from the output exactly when escaping
        // is on; the parsed text is the same either way.
        EXPECT_EQ(w.Text().find('#') == std::string::npos, escapeHash) << w.Text();
        EXPECT_EQ(QString::fromStdString(nlohmann::json::parse(w.Text())["k"].get<std::string>()), text);
    }
}

TEST(JsonWriter, RewindAndCloseLeaveWellFormedOutput)
{
    TyufJsonWriter w(TyufJsonWriter::Layout::Indented);
    w.BeginObject();
    // Taken before the first member, so rewinding must also forget that a comma was due: the final
    // text has none before "Error".
    const auto mark = w.GetMark();
    const int depth = w.Depth();
    w.Name("Partial");
    w.BeginObject();
    w.Name("list");
    w.BeginArray();
    w.BeginObject();
    w.Name("dangling"); // a failure strikes before the value
    // One level above the root keeps "Partial" open for its State member, while the list and the
    // object with the valueless name are closed.
    w.CloseTo(depth + 1);
    w.Member("State", "Failed");
    w.CloseTo(depth);
    // The root object is still open at this depth, so the brace is added only for the parser.
    EXPECT_EQ(nlohmann::json::parse(w.Text() + "}")["Partial"]["State"], "Failed");

    w.Rewind(mark);
    w.Member("Error", "x");
    w.EndObject();
    EXPECT_EQ(w.Text(), "{\r\n    \"Error\": \"x\"\r\n}");
}

} // namespace
