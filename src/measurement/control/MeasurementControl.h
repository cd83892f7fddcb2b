#pragma once
// The measurement control runs the measurement systems of the selected pitch: one driver per
// field, the first field added being the base field whose coordinates (the pitch coordinates)
// every position is moved into. It passes positions, texts, state changes and notifications on to
// the main window, hands the drivers the transponder file of the prepared recording, and, with
// more than one field (roaming), decides in which system each athlete's transponder is active.
//
//   TyufMeasurementControl control;
//   control.SetCallback(&mainWindow);
//   control.Clear();
//   control.MeasurementSystemAdd(&pitchField);      // may raise EyufMeasurementControlError
//   control.SetPrepareRecording(preparation);
//   control.Stop();
//   control.Startup();
//
// Everything runs on the main thread and takes no lock.

#include "measurement/antennas/AntennaList.h"
#include "measurement/base/MeasurementSystem.h"

#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace yuf {

// What the control reports to the main window. The system index is the reporting driver's index
// (-1 when it is not one of the control's drivers, and for the control's own lines).
class IyufMeasurementControlCallBack {
public:
    virtual ~IyufMeasurementControlCallBack() = default;
    virtual void MeasurementControlLogMessage(std::int32_t systemIndex, const QString& message) = 0;
    virtual void MeasurementControlStatusMessage(std::int32_t systemIndex, std::int32_t messageId,
                                                 const QString& message) = 0;
    virtual void MeasurementControlErrorMessage(std::int32_t systemIndex, std::int32_t messageId,
                                                const QString& message) = 0;
    virtual void MeasurementControlStateChanged(std::int32_t systemIndex, TyufStartupSequence state) = 0;
    virtual void MeasurementControlNotifyEvent(TyufMeasurementSystem* system, std::int32_t notifyId,
                                               const QString& message) = 0;
    // One position in pitch coordinates. The receiver hands it, within this call, to the live
    // server, which enters it into the antenna list.
    virtual void MeasurementControlPositionDataReceived(IyufMeasurementControl* control,
                                                        const RyufPositionRec& position) = 0;
    // The positions between these two calls were received together (see
    // IyufMeasurementSystemCallback::MeasurementSystemPositionsBegin); the receiver passes the
    // pair on to the live server, which then reads its clock once for all of them.
    virtual void MeasurementControlPositionsBegin() {}
    virtual void MeasurementControlPositionsEnd() {}
    // The live server's antenna list, or nullptr.
    virtual TyufAntennaList* GetAntennaList() = 0;
};

// A field that cannot be added for roaming.
class EyufMeasurementControlError : public std::runtime_error {
public:
    explicit EyufMeasurementControlError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& message() const { return FMessage; }

private:
    QString FMessage;
};

// Makes the driver of a system type; nullptr for a type without driver.
using TyufMeasurementSystemFactory =
    std::function<std::unique_ptr<TyufMeasurementSystem>(TyufMeasurementSystemType type)>;
// The drivers of this program by system type (JEP cabled and wireless, ZXY, STSP, ASI).
std::unique_ptr<TyufMeasurementSystem> CreateMeasurementSystem(TyufMeasurementSystemType type);

// Builds the transponder file text of a prepared recording: the prepared enabled states, or every
// enabled column 0 when allDisabled is true (the prepared-recordings table does it on the client
// database). Empty without a prepared recording or transponders.
using TyufTransponderIniBuilder =
    std::function<QStringList(TyufPrepareRecording* preparation, bool allDisabled)>;

class TyufMeasurementControl final : public IyufMeasurementSystemCallback, public IyufMeasurementControl {
public:
    static constexpr int cCycleIntervalMS = 1000;
    static constexpr std::uint32_t cOutOfBoxMoveMS = 5000; // out of the box this long: move on
    static constexpr std::uint32_t cSilentMoveMS = 10000;  // silent this long: next system
    static constexpr std::int32_t cMinQuality = 10;

    // factory: the drivers (CreateMeasurementSystem when empty); clock: roaming ages (the system
    // clock when null).
    explicit TyufMeasurementControl(TyufMeasurementSystemFactory factory = {}, IClock* clock = nullptr);
    ~TyufMeasurementControl() override;
    TyufMeasurementControl(const TyufMeasurementControl&) = delete;
    TyufMeasurementControl& operator=(const TyufMeasurementControl&) = delete;

    IyufMeasurementControlCallBack* Callback() const { return FCallback; }
    void SetCallback(IyufMeasurementControlCallBack* callback) { FCallback = callback; }
    void SetTransponderIniBuilder(TyufTransponderIniBuilder builder) { FTransponderIniBuilder = std::move(builder); }

    // Adds the driver of a field (nothing when the field already has one or its type has no
    // driver). With drivers present the field must have GPS coordinates different from the base
    // field's; otherwise EyufMeasurementControlError is raised and the field gets no driver.
    void MeasurementSystemAdd(TyufFieldSettings* field);
    // Positions stop; every driver is stopped and freed.
    void Clear();
    // Every driver initialised, then positions are passed on.
    void Startup();
    // Positions stop, then every driver stops (Stop) or ends its measurement (StopMeasurement).
    void Stop();
    void StopMeasurement();
    void StartDataLogging();
    void StopDataLogging();

    bool DataReceiving() const { return FDataReceiving; }
    // Stores the value and stops the cycle timer (the next position passed on starts it again).
    void SetDataReceiving(bool value);

    // Builds the transponder file, writes it as "Prepared_Transponder.ini" into the data folder and
    // hands it with the prepared recording to the drivers: driver 0 the prepared enabled states,
    // every other driver all transponders disabled.
    void SetPrepareRecording(TyufPrepareRecording* preparation);
    TyufPrepareRecording* PrepareRecording() const { return FPrepareRecording; }
    const QStringList& TransponderIni() const { return FTransponderIni; }
    static QString TransponderIniFileName();

    // Base-station positions of the field (0: the first driver); returns their number.
    std::int32_t GetBaseStationsPos(std::int32_t fieldId, TyufArrayOfPositionRec& positions);
    // The norm order to the drivers of the field (0: every driver).
    void BaseStationsSetNormValues(std::int32_t fieldId);
    // The lowest state over the drivers; startNone without drivers.
    TyufStartupSequence GetStartUpSequence();
    TyufStartupSequence StartUpSequence() { return GetStartUpSequence(); }

    TyufMeasurementSystem* GetMeasurementSystem(std::int32_t index) const; // nullptr outside
    std::int32_t GetMeasurementSystemCount() const { return static_cast<std::int32_t>(FMeasurementSystems.size()); }
    std::int32_t Count() const { return GetMeasurementSystemCount(); }
    // The driver's index in the list; -1 when it is not one of them.
    std::int32_t IndexOf(const TyufMeasurementSystem* system) const;
    TyufMeasurementSystemType SystemType() const { return FSystemType; }

    // The operator's move of a transponder to the next system (round robin).
    void CycleMeasurementSystem(std::uint16_t antennaId);

    // The cycle timer: what runs every 1000 ms while it is active (public for tests).
    void CycleTimerOnInterval();
    bool CycleTimerActive() const { return FCycleTimer.isActive(); }

    // IyufMeasurementControl
    void ActivateTransponder(std::uint16_t antennaId) override;
    void DeactivateTransponder(std::uint16_t antennaId) override;

    // IyufMeasurementSystemCallback
    void MeasurementSystemLogMessage(TyufMeasurementSystem* sender, const QString& message) override;
    void MeasurementSystemStatusMessage(TyufMeasurementSystem* sender, std::int32_t messageId,
                                        const QString& message) override;
    void MeasurementSystemErrorMessage(TyufMeasurementSystem* sender, std::int32_t messageId,
                                       const QString& message) override;
    void MeasurementSystemStateChanged(TyufMeasurementSystem* sender, TyufStartupSequence state) override;
    void MeasurementSystemPositionDataReceived(TyufMeasurementSystem* sender,
                                               const RyufPositionRec& position) override;
    void MeasurementSystemPositionsBegin(TyufMeasurementSystem* sender) override;
    void MeasurementSystemPositionsEnd(TyufMeasurementSystem* sender) override;
    void MeasurementSystemNotifyEvent(TyufMeasurementSystem* sender, std::int32_t notifyId,
                                      const QString& message) override;
    TyufAntennaList* GetAntennaList() override;

private:
    // The cosine and sine of the last rotation a position was turned by (taken again only when the
    // rotation changes).
    struct PitchTransform {
        double rotation = 0;
        double cosine = 1;
        double sine = 0;
    };
    // TyufFieldSettings::TransposePos, to the same millimetre.
    RyufPositionRec toPitch(const TyufFieldSettings& field, const RyufPositionRec& position);

    void CycleTransponderActive(TyufMeasurementSystem* sender, std::uint16_t antennaId,
                                const RyufPositionRec& position);
    void log(const QString& text);
    std::uint32_t ageOf(std::uint32_t tick) const { return FClock->tickCount() - tick; }

    std::vector<std::unique_ptr<TyufMeasurementSystem>> FMeasurementSystems;
    IyufMeasurementControlCallBack* FCallback = nullptr;
    QStringList FTransponderIni;
    TyufPrepareRecording* FPrepareRecording = nullptr;
    QTimer FCycleTimer;
    bool FDataReceiving = false;
    TyufMeasurementSystemType FSystemType = mstNone;
    TyufMeasurementSystemFactory FFactory;
    TyufTransponderIniBuilder FTransponderIniBuilder;
    IClock* FClock;
    PitchTransform FTransform;
};

} // namespace yuf
