/*
 * Builds JSON text piece by piece in one string, with a stack that holds the kind and item count
 * of each open container. Each value passes through beforeValue, which checks that it is allowed
 * there and writes the comma, the line break and the pending member name. Misuse, such as a value
 * without a name in an object, throws std::logic_error. A mark copies the stack as well as the
 * text length, so output can go on correctly after a rewind.
 */
#include "outputs/web/JsonWriter.h"

#include <cmath>
#include <stdexcept>

namespace yuf {

TyufJsonWriter::TyufJsonWriter(Layout layout, bool escapeHash) : FLayout(layout), FEscapeHash(escapeHash) {}

void TyufJsonWriter::newLine(int depth)
{
    if (FLayout != Layout::Indented)
        return;
    FText += "\r\n";
    FText.append(static_cast<std::size_t>(depth) * 4, ' ');
}

void TyufJsonWriter::beforeValue()
{
    if (FStack.empty()) {
        if (FTopDone)
            throw std::logic_error("JSON writer: a second top-level value");
        FTopDone = true;
        return;
    }
    Level& top = FStack.back();
    if (top.isObject && !FHasPendingName)
        throw std::logic_error("JSON writer: a member value without a name");
    if (top.count > 0)
        FText += ',';
    newLine(Depth());
    // Counted before the value itself is written; a nonzero count gives the next item its comma
    // and puts the closing bracket on its own line.
    ++top.count;
    if (top.isObject) {
        writeString(FPendingName);
        FText += ':';
        if (FLayout == Layout::Indented)
            FText += ' ';
        FHasPendingName = false;
        FPendingName.clear();
    }
}

void TyufJsonWriter::writeString(std::string_view utf8)
{
    static const char* const cHex = "0123456789abcdef";
    FText += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': FText += "\\\""; break;
        case '\\': FText += "\\\\"; break;
        case '\b': FText += "\\b"; break;
        case '\f': FText += "\\f"; break;
        case '\n': FText += "\\n"; break;
        case '\r': FText += "\\r"; break;
        case '\t': FText += "\\t"; break;
        default:
            if (c < 0x20 || (c == '#' && FEscapeHash)) {
                FText += "\\u00";
                FText += cHex[c >> 4];
                FText += cHex[c & 15];
            } else {
                FText += ch;
            }
        }
    }
    FText += '"';
}

void TyufJsonWriter::BeginObject()
{
    beforeValue();
    FText += '{';
    FStack.push_back({true, 0});
}

void TyufJsonWriter::BeginArray()
{
    beforeValue();
    FText += '[';
    FStack.push_back({false, 0});
}

void TyufJsonWriter::end(bool object)
{
    if (FStack.empty() || FStack.back().isObject != object)
        throw std::logic_error("JSON writer: end of a container that is not open");
    if (FHasPendingName)
        throw std::logic_error("JSON writer: a member name without a value");
    // The count is read before the pop, and the line break comes after it, so the bracket is
    // indented like the line that opened the container.
    const bool hadItems = FStack.back().count > 0;
    FStack.pop_back();
    if (hadItems)
        newLine(Depth());
    FText += object ? '}' : ']';
}

void TyufJsonWriter::EndObject() { end(true); }
void TyufJsonWriter::EndArray() { end(false); }

void TyufJsonWriter::Name(std::string_view name)
{
    if (FStack.empty() || !FStack.back().isObject || FHasPendingName)
        throw std::logic_error("JSON writer: a member name outside an object");
    FPendingName.assign(name);
    FHasPendingName = true;
}

void TyufJsonWriter::Value(std::string_view utf8Text)
{
    beforeValue();
    writeString(utf8Text);
}

void TyufJsonWriter::Value(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    Value(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void TyufJsonWriter::NumberValue(std::int64_t value)
{
    beforeValue();
    FText += std::to_string(value);
}

void TyufJsonWriter::FloatValue(double value)
{
    beforeValue();
    if (!std::isfinite(value)) {
        FText += '0';
        return;
    }
    FText += QString::number(value, 'g', 15).toStdString(); // "." whatever the locale
}

void TyufJsonWriter::NullValue()
{
    beforeValue();
    FText += "null";
}

void TyufJsonWriter::IntTextMember(std::string_view name, std::int64_t value)
{
    Name(name);
    Value(std::string_view(std::to_string(value)));
}

void TyufJsonWriter::FlagMember(std::string_view name, bool value)
{
    Name(name);
    Value(std::string_view(value ? "1" : "0"));
}

void TyufJsonWriter::CloseTo(int depth)
{
    while (Depth() > depth) {
        // A pending name has to go first, because end() throws on one. With three containers open,
        // CloseTo(1) ends two and leaves the outermost open.
        FHasPendingName = false;
        FPendingName.clear();
        end(FStack.back().isObject);
    }
    if (Depth() == depth) {
        FHasPendingName = false;
        FPendingName.clear();
    }
}

// A pending member name is not part of the mark and Rewind drops it, so take the mark before
// calling Name, not between a name and its value.
TyufJsonWriter::Mark TyufJsonWriter::GetMark() const
{
    Mark m;
    m.size = FText.size();
    m.topDone = FTopDone;
    for (const Level& l : FStack) {
        m.counts.push_back(l.count);
        m.isObject.push_back(l.isObject);
    }
    return m;
}

void TyufJsonWriter::Rewind(const Mark& mark)
{
    // The mark must come from the text still being built, at or before its present end. Containers
    // closed since the mark are open again afterwards, with their old item counts.
    FText.resize(mark.size);
    FTopDone = mark.topDone;
    FStack.clear();
    for (std::size_t i = 0; i < mark.counts.size(); ++i)
        FStack.push_back({static_cast<bool>(mark.isObject[i]), mark.counts[i]});
    FHasPendingName = false;
    FPendingName.clear();
}

std::string TyufJsonWriter::Take()
{
    std::string out = std::move(FText);
    // A moved-from string has unspecified content, so it is cleared to make the writer ready for a
    // new document.
    FText.clear();
    FStack.clear();
    FHasPendingName = false;
    FTopDone = false;
    return out;
}

} // namespace yuf
