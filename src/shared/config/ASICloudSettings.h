#pragma once
// The installation's account at the cloud service of the GNSS heart-rate devices (section
// [ASI] of the settings store). The client secret is kept in the stored-password form.

#include <QString>

#include <cstdint>

namespace yuf {

struct TyufASICloudSettings {
    QString BaseURL;          // the API base address, a TLS address ending in "/"
    QString ClientID;         // 40 letters and digits
    QString ClientSecret;     // 128 letters and digits
    std::int32_t RedirectPort = 6764; // the loopback port of the browser login's redirect
    QString CAFile;           // PEM file of trusted authorities in place of the system's; empty: the system's

    bool operator==(const TyufASICloudSettings&) const = default;
};

} // namespace yuf
