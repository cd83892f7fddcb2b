#pragma once
// A small value that may be null: what computed values and loosely typed settings hand around
// (a number, a text, a flag, or nothing).

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <variant>

namespace yuf {

class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Variant {
public:
    enum class Kind { Null, Bool, Int, Double, Text };

    Variant() = default; // null
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(long v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(long long v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(double v) : v_(v) {}
    Variant(const QString& v) : v_(v) {}
    Variant(const char* v) : v_(QString::fromUtf8(v)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNumber() const { return kind() == Kind::Int || kind() == Kind::Double; }

    // The value as text: "" for null, "True"/"False", decimal integers, doubles with ".".
    QString toText() const;
    // The value as a number: integers and doubles as they are, a text read with "." as decimal
    // separator; none for null, a flag or a text that is no number.
    std::optional<double> toDouble() const;
    // Raw access; the kind must match.
    std::int64_t asInt() const { return std::get<std::int64_t>(v_); }
    double asDouble() const { return std::get<double>(v_); }
    bool asBool() const { return std::get<bool>(v_); }
    const QString& asText() const { return std::get<QString>(v_); }

    // Same kind and same value (doubles compared exactly).
    bool operator==(const Variant& o) const = default;

private:
    std::variant<std::monostate, bool, std::int64_t, double, QString> v_;
};

} // namespace yuf
