#pragma once
// The weather at recording start: one query of the weather service's current-weather API for the
// configured location. Nothing is logged (the address carries the API key).

#include <QString>

#include <cstdint>

namespace yuf {

struct RyufWeatherInfo {
    std::int32_t Humidity = 0;    // percent
    QString Weather;              // description
    std::int32_t Temperature = 0; // degrees Celsius
    std::int32_t Pressure = 0;
    double WindSpeed = 0;         // as the service gives it
    std::int32_t WindDirection = 0; // degrees
    std::int32_t Clouds = 0;      // percent
};

// Reads a reply of the current-weather API into the values: true when it has a "weather" array
// (its first element's "description" becomes the description). "main" gives temperature (the
// Kelvin "temp" to the nearest degree Celsius, halves to even), humidity and pressure; "wind"
// speed and direction; "clouds" cloudiness. A missing number (or one of the wrong kind) counts as
// its default, a member of the wrong kind as missing. A reply that is not a JSON object gives
// false and leaves the values as they are.
bool ParseWeatherReply(const QByteArray& aReply, RyufWeatherInfo& aInfo);

class TyufOpenWeatherMapsApi {
public:
    // aBaseURL: scheme and host of the API ("https://api.openweathermap.org").
    TyufOpenWeatherMapsApi(const QString& anAPIKey, const QString& aLocation, const QString& aBaseURL);

    // One GET of the current weather (key and location percent-encoded); true when the reply had
    // a "weather" member. Any failure gives false.
    bool GetWeatherInfo();
    // The address queried.
    QString Address() const;

    const RyufWeatherInfo& Info() const { return FInfo; }
    const QString& Weather() const { return FInfo.Weather; }
    std::int32_t Temperature() const { return FInfo.Temperature; }
    std::int32_t Humidity() const { return FInfo.Humidity; }
    double WindSpeed() const { return FInfo.WindSpeed; }
    std::int32_t WindDirection() const { return FInfo.WindDirection; }
    std::int32_t Clouds() const { return FInfo.Clouds; }

private:
    const QString FAPIKey;
    const QString FLocation;
    const QString FBaseURL;
    RyufWeatherInfo FInfo;
};

} // namespace yuf
