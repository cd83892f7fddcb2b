#pragma once
// What the controller's desks (the classes that serve the callbacks of the cameras, the video and
// recording servers, the web interface and the hub menus) may know of the measurement that the
// controller runs, and what the web interface may ask of it. The controller implements both; a
// desk holds them as plain references for as long as it lives.

#include "outputs/protocol/Protocol.h"
#include "shared/types/Enums.h"

#include <QString>

#include <cstdint>

namespace yuf {

class TyufField;
class TyufFieldSettings;

class IyufCurrentMeasurement {
public:
    virtual ~IyufCurrentMeasurement() = default;
    virtual TyufMeasurementStatus MeasurementStatus() const = 0;
    // The settings of the pitch measured now (none without a measurement).
    virtual TyufFieldSettings* Field() const = 0;
    // The field definition loaded for the measurement's prepared recording (none without one).
    virtual TyufField* FieldDef() const = 0;
    // The last start-up state that the measurement control reported.
    virtual TyufStartupSequence JEPState() const = 0;
    // While a measurement system is started the measured preparation, else the one chosen in the
    // prepared-recording selector (0 for none).
    virtual std::int32_t GetPrepareRecording() = 0;
    // The pitch chosen in the pitch selector (none when none is chosen).
    virtual TyufFieldSettings* ChosenPitch() const = 0;
    // The selected tab of the measurement systems' state tabs.
    virtual int SelectedStateTab() const = 0;
};

class IyufRecordingRequests {
public:
    virtual ~IyufRecordingRequests() = default;
    // Starts a recording of the preparation: at once when it is the activated one, otherwise
    // after its pitch is set up (later, on the main thread). The empty text, or why not.
    virtual QString StartRecording(std::int32_t aPrepID, std::int32_t aDurationInMin) = 0;
    // Stops the recording; a measurement that the operator did not activate ends with it.
    virtual void StopRecording() = 0;
    // The prepared-recording selector lists the chosen pitch's preparations afresh (what the
    // operator's refresh button does).
    virtual void btnPrepRefreshClick() = 0;
};

} // namespace yuf
