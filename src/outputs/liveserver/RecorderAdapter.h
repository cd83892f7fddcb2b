#pragma once
// The session recorder as the live server drives it, and the game a client's game message is
// read into.
//
//   auto recorder = std::make_unique<TyufServerRecorderAdapter>();
//   auto server = std::make_unique<TyufJEPServer>(std::move(recorder));
//   server->SetGameFactory(ClientGameFactory());

#include "model/dataset/Game.h"
#include "model/recorder/Recorder.h"
#include "outputs/liveserver/JEPServer.h"
#include "outputs/liveserver/ServerRecorder.h"
#include "outputs/protocol/ProtocolGame.h"

#include <memory>

namespace yuf {

// A game without dataset that a client's game message is read into; the recorder hands it to the
// recording's dataset.
class TyufClientGame final : public IyufProtocolGame {
public:
    TyufClientGame() : FGame(std::make_unique<TyufGame>(nullptr, 0, gameNone)) {}
    TyufGame& Game() { return *FGame; }

    std::int32_t DatasetFirstJEPtime() const override { return FGame->DatasetFirstJEPtime(); }
    void SetDatasetFirstJEPtime(std::int32_t value) override { FGame->SetDatasetFirstJEPtime(value); }
    void writeGameRecord(BinaryWriter& w) override { FGame->writeToStream(w, true, false); }
    void readGameRecord(BinaryReader& r, std::int32_t streamVersion) override { FGame->readFromStream(r, streamVersion); }

private:
    std::unique_ptr<TyufGame> FGame;
};

// Makes the client games of the live server's game messages.
TyufClientGameFactory ClientGameFactory();

class TyufServerRecorderAdapter final : public IyufServerRecorder {
public:
    // recorder: the one to drive (a new one when none).
    explicit TyufServerRecorderAdapter(std::unique_ptr<TyufRecorder> recorder = nullptr);

    TyufRecorder& Recorder() { return *FRecorder; }

    void SetCallback(IyufRecorderCallback* callback) override { FRecorder->SetCallback(callback); }
    bool Recording() const override { return FRecorder->Recording(); }
    void StartRecording(std::int32_t ringIndex, bool createFile) override { FRecorder->StartRecording(ringIndex, createFile); }
    void StopRecording() override { FRecorder->StopRecording(); }
    void MoveVideoFiles() override { FRecorder->MoveVideoFiles(); }
    void SetMaxRecordingTimeInMin(std::int32_t minutes) override { FRecorder->SetMaxRecordingTimeInMin(minutes); }
    std::int32_t GetRemainingRecordingTimeInMS() const override { return FRecorder->GetRemainingRecordingTimeInMS(); }
    std::int32_t GetRecordingDurationInMS() const override { return FRecorder->GetRecordingDuration(); }
    bool CheckContinueRecording() override { return FRecorder->CheckContinueRecording(); }
    std::int32_t LastSampleRecorded() const override { return FRecorder->LastSampleRecorded(); }
    void SetLastSampleRecorded(std::int32_t index) override { FRecorder->SetLastSampleRecorded(index); }
    void IncLastSampleRecorded() override { FRecorder->IncLastSampleRecorded(); }
    void ProcessPositionSample(RyufJEPSample& sample) override { FRecorder->ProcessPositionSample(sample); }
    void SetPreparationID(std::int32_t preparationId) override { FRecorder->SetPreparationID(preparationId); }
    void SetField(TyufFieldSettings* field) override { FRecorder->SetField(field); }
    void AddRoamingField(TyufFieldSettings* field) override { FRecorder->AddRoamingField(field); }
    void ClearRoamingFields() override { FRecorder->ClearRoamingFields(); }
    void SetStoreLiveData(bool store) override { FRecorder->SetStoreLiveData(store); }
    void ProcessCameraPos(const RyufCamPosCommunication& report) override { FRecorder->ProcessCameraPos(report); }
    void ChangeAthletesVest(const QString& oldVestId, const QString& newVestId) override
    {
        FRecorder->ChangeAthletesVest(oldVestId, newVestId);
    }
    void ProcessEventFromWeb(const RyufEventFromWeb& event) override { FRecorder->ProcessEventFromWeb(event); }
    // Games other than those of ClientGameFactory carry no session game and are ignored.
    void ProcessGameFromClient(IyufProtocolGame& game) override;
    void ProcessTPFromClient(TyufTransponderData& transponder) override { FRecorder->ProcessTPFromClient(transponder); }

private:
    std::unique_ptr<TyufRecorder> FRecorder;
};

} // namespace yuf
