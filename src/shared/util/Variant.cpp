/*
 * Converts a variant by switching on its kind, which is the index of the held alternative, so Kind
 * and the std::variant types must keep the same order.
 */
#include "shared/util/Variant.h"

#include "shared/util/NumberText.h"

namespace yuf {

QString Variant::toText() const
{
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Bool: return asBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Int: return QString::number(asInt());
    case Kind::Double: return FloatToText(asDouble());
    case Kind::Text: return asText();
    }
    return {};
}

std::optional<double> Variant::toDouble() const
{
    switch (kind()) {
    case Kind::Int: return static_cast<double>(asInt());
    case Kind::Double: return asDouble();
    case Kind::Text: return TextToFloat(asText());
    // A flag is not turned into 0 or 1.
    default: return std::nullopt;
    }
}

} // namespace yuf
