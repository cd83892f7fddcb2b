// What the main window asks of the live server around a recording: the pitch, the prepared
// recording and the settings of the next recording, the notifications it sends to the desktop
// clients, the enabled states of the live transponders and their MAC addresses in the inventory.

#include "outputs/liveserver/JEPServer.h"

#include "database/inventory/AvailableTransponders.h"
#include "database/prepare/PrepareRows.h"
#include "shared/db/DatabaseError.h"

#include <algorithm>

namespace yuf {

using P = TyufProtocol;

// ---- notifications -------------------------------------------------------------------------------

void TyufJEPServer::SendCurrentField(std::int32_t pitchId, std::int32_t preparationId, TyufMeasurementStatus status,
                                     std::int32_t remainingMS, const QString& lastError)
{
    // The final false sends to every connected client; the camera zoom, camera following and vest
    // change messages pass true and reach only clients with live data on.
    sendToClients(P::encodeCurrenctStatus(pitchId, preparationId, status, remainingMS, lastError), false);
}

void TyufJEPServer::SendCameraPosition(const RyufCamPosCommunication& position)
{
    // Recording() is false when there is no recorder, so this test also guards the pointer used
    // below. The clients get the position in either case.
    if (Recording())
        FRecorder->ProcessCameraPos(position);
    sendToClients(P::encodeCamPositon(position), false);
}

void TyufJEPServer::SendCamRecording(std::uint8_t camera, TyufCamConnection state, const QString& fileName,
                                     std::int32_t jepStartTime)
{
    sendToClients(P::encodeCamRecording(camera, state, fileName, jepStartTime), false);
}

void TyufJEPServer::SendCreatedClip(const QString& fileName, std::uint16_t antennaId, std::int32_t jepStartMS,
                                    std::int32_t run, std::int32_t section)
{
    sendToClients(P::encodeClipCreated(fileName, antennaId, jepStartMS, run, section), false);
}

void TyufJEPServer::BallTrackingPostFilePostProcessed(const QString& fileName)
{
    // Encoded once, since every client gets the same bytes. The loop is written out here instead
    // of using sendToClients so that each client's address can be logged before its send.
    const ByteBuffer datagram = P::encodeBalltrackingPostProcessFile(fileName);
    for (std::int32_t i = 0; i < ClientCount(); ++i) {
        if (TyufClientConnection* client = clientAt(i)) {
            LogMessage(QStringLiteral("TyufJEPServer.BallTrackingPostFilePostProcessed: Client: ") + client->PeerAddr());
            sendTo(*client, datagram);
        }
    }
}

void TyufJEPServer::SendActivateMeasurementState(TyufMeasurementStatus status)
{
    const ByteBuffer datagram = P::encodeActivateMeasurementResponse(status);
    for (std::int32_t i = 0; i < ClientCount(); ++i) {
        TyufClientConnection* client = clientAt(i);
        // Only a client whose activation request is still open gets past this test; an empty slot
        // is skipped as well.
        if (!client || !client->ActivatingMeasurement())
            continue;
        // Clearing the flag uses up the request: a second status sent later passes this client by
        // until the flag is set again.
        client->SetActivatingMeasurement(false);
        sendTo(*client, datagram);
    }
}

void TyufJEPServer::CameraZoomChanged(std::uint8_t camera, std::int32_t zoom)
{
    // The zoom is limited before it is narrowed to one byte. A value of 300 goes out as 255, where
    // a bare cast would wrap it to 44, and -5 goes out as 0.
    sendToClients(P::encodeCameraZoomed(camera, static_cast<std::uint8_t>(std::clamp(zoom, 0, 255))), true);
}

void TyufJEPServer::FollowingAntennaIDs(std::uint8_t camera, const TyufArrayOfWord& antennaIds, TyufTrackingMode mode)
{
    sendToClients(P::encodeCameraFollowing(camera, antennaIds, mode), true);
}

void TyufJEPServer::ChangeAthletesVest(const QString& oldVestId, const QString& newVestId)
{
    // Either lookup may find nothing, and each side is then handled alone: an unlisted new vest
    // still leaves the old antenna switched off, and an unlisted old vest leaves the new antenna
    // with the name it had.
    TyufAntennaData* oldAntenna = FAntennaList->ItemByVestID(oldVestId);
    TyufAntennaData* newAntenna = FAntennaList->ItemByVestID(newVestId);
    if (oldAntenna) {
        oldAntenna->SetEnabled(0);
        if (newAntenna)
            newAntenna->SetAthleteName(oldAntenna->AthleteName());
    }
    // Switching on comes after switching off. If both ids name the same vest, both pointers are
    // the same antenna, and this order leaves it enabled; the reverse order would leave it off.
    if (newAntenna)
        newAntenna->SetEnabled(1);
    if (FRecorder)
        FRecorder->ChangeAthletesVest(oldVestId, newVestId);
    sendToClients(P::encodeChangeAthletesVest(oldVestId, newVestId), true);
}

// ---- pitch, preparation and the next recording ---------------------------------------------------

void TyufJEPServer::SetField(TyufFieldSettings* field)
{
    FField = field;
    if (FRecorder)
        FRecorder->SetField(field);
    // Only a real pitch stops the storing of battery readings; a null field leaves the writer's
    // setting as it was.
    if (field)
        FDBTBS->SetStoreData(false);
}

void TyufJEPServer::SetPreparation(IyufMeasurementControl* control, TyufPrepareRecording* preparation)
{
    // Assigned before the null check, so passing none drops the stored preparation, while the
    // antenna list and the recorder's preparation id stay as they were.
    FPreparation = preparation;
    if (!preparation)
        return;
    for (const auto& prepared : preparation->Transponders()) {
        // Clamping before the cast keeps a large id from wrapping onto another antenna: 70000
        // becomes 65535 instead of 4464.
        TyufAntennaData* antenna =
            FAntennaList->AddAntenna(control, static_cast<std::uint16_t>(std::clamp(prepared->Antenna1ID(), 0, 65535)),
                                     prepared->Enabled() ? 1 : 0, prepared->TPid());
        if (!antenna)
            continue; // an id beyond the list's range
        antenna->SetVestID(prepared->VestID());
        antenna->SetAthleteName(prepared->AthleteName());
        antenna->SetTPRole(prepared->TPRole());
        antenna->SetShortcutChar(prepared->ShortcutChar());
        antenna->SetMacAddress(prepared->MACAddress());
    }
    if (FRecorder)
        FRecorder->SetPreparationID(preparation->PrcID());
}

void TyufJEPServer::SetStoreLiveData(bool store)
{
    FStoreLiveData = store;
    if (FRecorder)
        FRecorder->SetStoreLiveData(store);
}

void TyufJEPServer::AddRoamingField(TyufFieldSettings* field)
{
    // Duplicates are found by pointer, so two separate objects describing the same pitch both stay
    // in the list. The recorder is handed the field on every call, repeated or not.
    if (std::find(FRoamingFields.begin(), FRoamingFields.end(), field) == FRoamingFields.end())
        FRoamingFields.push_back(field);
    if (FRecorder)
        FRecorder->AddRoamingField(field);
}

void TyufJEPServer::ClearRoamingFields()
{
    FRoamingFields.clear();
    if (FRecorder)
        FRecorder->ClearRoamingFields();
}

// ---- enabled states ------------------------------------------------------------------------------

void TyufJEPServer::TransponderEnable(std::int32_t antennaId, std::int32_t state)
{
    // The range is checked on the full 32-bit value, before the narrowing below. Otherwise 65537
    // would turn into 1 and switch a different antenna.
    if (antennaId < 0 || antennaId > TyufAntennaList::cMaxAntennaID)
        return;
    if (TyufAntennaData* antenna = FAntennaList->ItemByAntennaID(static_cast<std::uint16_t>(antennaId)))
        antenna->SetEnabled(state);
}

bool TyufJEPServer::TransponderEnableByTPid(std::int32_t tpId, std::int32_t state)
{
    // The search ends at the first match in list order; a further antenna with the same
    // transponder id keeps its state.
    for (std::int32_t i = 0; i < FAntennaList->Count(); ++i) {
        TyufAntennaData* antenna = FAntennaList->GetItems(i);
        if (antenna->TPid() == tpId) {
            antenna->SetEnabled(state);
            return true;
        }
    }
    return false;
}

void TyufJEPServer::TransponderEnableAll()
{
    for (std::int32_t i = 0; i < FAntennaList->Count(); ++i)
        if (TyufAntennaData* antenna = FAntennaList->GetItems(i); antenna->Enabled() == 0)
            antenna->SetEnabled(1);
}

void TyufJEPServer::TransponderDisableAll()
{
    // Paused antennas go to 0 too, so the pause is forgotten: after a later TransponderEnableAll
    // an antenna that was at 2 comes back as 1.
    for (std::int32_t i = 0; i < FAntennaList->Count(); ++i)
        if (TyufAntennaData* antenna = FAntennaList->GetItems(i); antenna->Enabled() != 0)
            antenna->SetEnabled(0);
}

void TyufJEPServer::TransponderDisableOffField()
{
    for (std::int32_t i = 0; i < FAntennaList->Count(); ++i) {
        TyufAntennaData* antenna = FAntennaList->GetItems(i);
        // The limit itself passes: an antenna at exactly 10 stays on. Paused antennas are judged
        // as well, because any state but 0 counts as on here.
        if (antenna->Enabled() != 0 && antenna->Quality() < cOffFieldQuality)
            antenna->SetEnabled(0);
    }
}

// ---- MAC addresses -------------------------------------------------------------------------------

std::int32_t TyufJEPServer::SaveTranspondersMacAddress()
{
    // A missing manager and a missing client database both end as null and raise the same error,
    // before any antenna is looked at.
    TyufDatabase* database = gDatabaseManager ? gDatabaseManager->Database(dbctClient) : nullptr;
    if (!database)
        throw EyufDatabaseError(QStringLiteral("TyufJEPServer.SaveTranspondersMacAddress: no client database"));
    TyufdbAvailableTransponders inventory(database);
    inventory.GetAll();
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < FAntennaList->Count(); ++i) {
        const TyufAntennaData* antenna = FAntennaList->GetItems(i);
        const QString& mac = antenna->MacAddress();
        // An antenna that reported no address has nothing to store (and must not clear one).
        if (mac.isEmpty())
            continue;
        const std::int32_t antennaId = antenna->AntennaID();
        // The inventory is searched by antenna id. A known antenna can only have its address
        // updated, and that goes through the current preparation; an unknown one is added without
        // needing a preparation.
        if (const TyufAvailableTransponder* known = inventory.GetATPByAntenna1ID(antennaId)) {
            // Case is ignored, so 0a:1b and 0A:1B count as the same address and cause no write.
            // Without a preparation a known antenna is left alone even if its address differs.
            if (known->MACAddress().compare(mac, Qt::CaseInsensitive) == 0 || !FPreparation)
                continue;
            // The antenna must also be part of the preparation, with an address there that differs
            // from the reported one; otherwise nothing is written or counted.
            TyufPrepareTransponder* prepared = FPreparation->TransponderByAntenna(antenna->AntennaID());
            if (!prepared || prepared->MACAddress().compare(mac, Qt::CaseInsensitive) == 0)
                continue;
            // The prepared transponder is changed in memory along with the database row, which is
            // addressed by the transponder's inventory id and not by the antenna id.
            prepared->SetMACAddress(mac);
            inventory.SaveATPMacAddress(prepared->ATPid(), mac);
            ++count;
        } else {
            TyufAvailableTransponder* added = inventory.AddAvailableTP();
            added->SetAntenna1ID(antennaId);
            added->SetMACAddress(mac);
            // The number is padded with spaces to at least three characters: antenna 7 gives "ZXY
            // 7", 123 gives "ZXY123", and 1234 is kept whole.
            added->SetDescription(QStringLiteral("ZXY%1").arg(antennaId, 3));
            added->SetSetId(11);
            added->SetCombined(false);
            added->SetTPRole(0);
            added->SetForceHosand(false);
            // Saved only after all fields are filled in, and counted after the save, so an entry
            // whose save raises an error is never counted.
            inventory.Save(added);
            ++count;
        }
    }
    return count;
}

} // namespace yuf
