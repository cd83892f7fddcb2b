// Replies of the weather service: any bytes are read without a crash, a reply that is not a JSON
// object changes nothing, and a true result needs a "weather" array.
#include "outputs/feeds/WeatherApi.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <cstdlib>

using namespace yuf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray reply(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RyufWeatherInfo info;
    info.Humidity = -7;
    info.Weather = QStringLiteral("unchanged");
    const bool result = ParseWeatherReply(reply, info);
    const auto j = nlohmann::json::parse(reply.constData(), reply.constData() + reply.size(), nullptr, false);
    if (!j.is_object()) {
        if (result || info.Humidity != -7 || info.Weather != QStringLiteral("unchanged"))
            std::abort();
        return 0;
    }
    const auto w = j.find("weather");
    if (result != (w != j.end() && w->is_array()))
        std::abort();
    return 0;
}
