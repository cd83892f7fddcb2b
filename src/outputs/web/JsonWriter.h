#pragma once
// A streaming JSON writer for the web interface answers. Two layouts:
//
//   compact   no white space at all:            {"GetTime":"20240506 143000.000"}
//   indented  CR LF line breaks, four blanks per nesting level, one blank after each colon
//             ({} and [] for empty containers):
//             {
//                 "GetTime": "20240506 143000.000"
//             }
//
// Texts are written as UTF-8; '"', '\' and control characters are escaped. With EscapeHash the
// character '#' inside texts is written as \u0023 (the same JSON value), so that an answer that
// ends with "#" on a raw connection holds no other "#".
//
// A command writes part of an answer and may then fail: GetMark/Rewind take the output back to an
// earlier point, CloseTo ends every container opened below a nesting depth (dropping a member name
// that has no value yet), so what is left is always well formed.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yuf {

class TyufJsonWriter {
public:
    enum class Layout { Compact, Indented };

    explicit TyufJsonWriter(Layout layout, bool escapeHash = false);

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The name of the next member of the open object; its value follows.
    void Name(std::string_view name);

    void Value(std::string_view utf8Text);
    void Value(const QString& text);
    void Value(const char* utf8Text) { Value(std::string_view(utf8Text)); }
    void NumberValue(std::int64_t value);
    // A number in the shortest general form of up to 15 significant digits ("12.5", "3", "1e-07");
    // a value that is not finite is written as 0 (JSON has no form for it).
    void FloatValue(double value);
    void NullValue();

    // Name and value in one call.
    template <class T>
    void Member(std::string_view name, const T& text)
    {
        Name(name);
        Value(text);
    }
    void NumberMember(std::string_view name, std::int64_t value)
    {
        Name(name);
        NumberValue(value);
    }
    void FloatMember(std::string_view name, double value)
    {
        Name(name);
        FloatValue(value);
    }
    // A number written as its decimal text (the answers' default form of numbers).
    void IntTextMember(std::string_view name, std::int64_t value);
    // "0" or "1".
    void FlagMember(std::string_view name, bool value);

    // Number of containers open.
    int Depth() const { return static_cast<int>(FStack.size()); }
    // Ends every container open deeper than `depth` and forgets a member name without value at
    // that depth.
    void CloseTo(int depth);

    struct Mark {
        std::size_t size = 0;
        std::vector<std::uint32_t> counts;
        std::vector<bool> isObject;
        bool topDone = false;
    };
    Mark GetMark() const;
    // Throws away everything written after the mark.
    void Rewind(const Mark& mark);

    bool Empty() const { return FText.empty(); }
    const std::string& Text() const { return FText; }
    std::string Take();

private:
    struct Level {
        bool isObject;
        std::uint32_t count;
    };
    void beforeValue();
    void newLine(int depth);
    void writeString(std::string_view utf8);
    void end(bool object);

    std::string FText;
    std::vector<Level> FStack;
    std::string FPendingName;
    bool FHasPendingName = false;
    bool FTopDone = false;
    Layout FLayout;
    bool FEscapeHash;
};

} // namespace yuf
