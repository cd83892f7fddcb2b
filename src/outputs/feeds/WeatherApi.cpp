/*
 * Fetches the current weather and converts the JSON reply to plain values. GetWeatherInfo sends a
 * GET to the text built by Address and lets ParseWeatherReply write straight into FInfo. A section
 * absent from the reply therefore keeps its values from an earlier query, while a number missing
 * inside a section that is present is set to its default.
 */
#include "outputs/feeds/WeatherApi.h"

#include "outputs/feeds/HttpJson.h"
#include "shared/types/MathSupport.h"
#include "shared/util/JSONUtils.h"

#include <QUrl>

namespace yuf {

namespace {

// The member when it is of the kind asked for, else none.
const Json* member(const Json& object, const char* name, Json::value_t kind)
{
    const Json* v = GetJSONValue(object, name);
    return v && v->type() == kind ? v : nullptr;
}

// A number member: JSON numbers and numeric texts; anything else counts as missing.
double number(const Json& object, const char* name, double defaultValue)
{
    const Json* v = GetJSONValue(object, name);
    if (!v || !(v->is_number() || v->is_string()))
        return defaultValue;
    return JSONToFloat(v, defaultValue);
}

std::int32_t nearest(double v)
{
    return RoundClamped<std::int32_t>(v);
}

} // namespace

bool ParseWeatherReply(const QByteArray& aReply, RyufWeatherInfo& aInfo)
{
    // The last argument turns parse exceptions off: malformed or empty text gives a discarded
    // value, which fails the object test below.
    const Json reply = Json::parse(aReply.constData(), aReply.constData() + aReply.size(), nullptr, false);
    if (!reply.is_object())
        return false;
    bool result = false;
    if (const Json* weather = member(reply, "weather", Json::value_t::array)) {
        // The array's presence alone decides the result. An empty array still gives true and keeps
        // the former description, whereas a first element without a text description clears it.
        result = true;
        if (!weather->empty()) {
            const Json& first = weather->front();
            const Json* description = first.is_object() ? member(first, "description", Json::value_t::string) : nullptr;
            aInfo.Weather = description ? JSONToString(description, QString()) : QString();
        }
    }
    if (const Json* main = member(reply, "main", Json::value_t::object)) {
        // A "temp" of 295.4 gives 22; a missing one falls back to 273.15 and so gives 0 degrees.
        aInfo.Temperature = nearest(number(*main, "temp", 273.15) - 273.15);
        aInfo.Humidity = nearest(number(*main, "humidity", 0));
        aInfo.Pressure = nearest(number(*main, "pressure", 1000));
    }
    if (const Json* wind = member(reply, "wind", Json::value_t::object)) {
        aInfo.WindSpeed = number(*wind, "speed", 0);
        aInfo.WindDirection = nearest(number(*wind, "deg", 0));
    }
    if (const Json* clouds = member(reply, "clouds", Json::value_t::object))
        aInfo.Clouds = nearest(number(*clouds, "all", 0));
    return result;
}

TyufOpenWeatherMapsApi::TyufOpenWeatherMapsApi(const QString& anAPIKey, const QString& aLocation,
                                               const QString& aBaseURL)
    : FAPIKey(anAPIKey), FLocation(aLocation), FBaseURL(aBaseURL)
{
}

QString TyufOpenWeatherMapsApi::Address() const
{
    QString base = FBaseURL;
    // The path below starts with its own slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Without the encoding, a space or "&" in the location would break the query or start another
    // parameter.
    return base + QStringLiteral("/data/2.5/weather?q=") + QString::fromLatin1(QUrl::toPercentEncoding(FLocation)) +
           QStringLiteral("&APPID=") + QString::fromLatin1(QUrl::toPercentEncoding(FAPIKey));
}

bool TyufOpenWeatherMapsApi::GetWeatherInfo()
{
    QString error;
    // The error text is not used; only the content of the reply decides the result.
    const QString reply = SendJSONGet(Address(), error);
    return ParseWeatherReply(reply.toUtf8(), FInfo);
}

} // namespace yuf
